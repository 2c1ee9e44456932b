// Line files: loading bytes, saving the lines, loading them again; a sorted list loading a
// file over what it holds (the input's part before its first 0xFF byte, then the rest).

#include "core/linelist.h"
#include "reference.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using kelvane::LineList;

namespace {

// The splitting rule one byte at a time, the plainest way it can be written.
QList<QByteArray> referenceSplit(QByteArrayView data)
{
    QList<QByteArray> lines;
    qsizetype i = 0;
    while (i < data.size() && data[i] != '\0') {
        QByteArray line;
        while (i < data.size() && data[i] != '\r' && data[i] != '\n' && data[i] != '\0')
            line.append(data[i++]);
        lines.append(line);
        if (i < data.size() && data[i] == '\r') {
            ++i;
            if (i < data.size() && data[i] == '\n')
                ++i;
        } else if (i < data.size() && data[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

QByteArray referenceJoin(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

bool holdsBreakOrNul(const QByteArray &line)
{
    return line.contains('\r') || line.contains('\n') || line.contains('\0');
}

QString fileName;

void writeFile(QByteArrayView bytes)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size());
}

QList<QByteArray> linesOf(const LineList &list)
{
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < list.count(); ++i)
        lines.append(list.get(i));
    return lines;
}

// What a sorted list that held the first file shows once it loads the second: what a
// list that loads only the second shows.
void checkLoadOver(QByteArrayView first, QByteArrayView second)
{
    LineList again(LineList::Order::Sorted);
    writeFile(first);
    again.load(fileName);
    writeFile(second);
    again.load(fileName);
    LineList fresh(LineList::Order::Sorted);
    fresh.load(fileName);
    FUZZ_CHECK(linesOf(again) == linesOf(fresh));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *tmp = std::getenv("TMPDIR");
    QByteArray name = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/fuzz_lines.XXXXXX";
    const int fd = ::mkstemp(name.data());
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    fileName = QFile::decodeName(name);
    std::atexit([] { QFile::remove(fileName); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));

    const QList<QByteArray> loaded = LineList::splitLines(file);
    FUZZ_CHECK(loaded == referenceSplit(file));
    for (const QByteArray &line : loaded)
        FUZZ_CHECK(!holdsBreakOrNul(line));

    // What a save writes, and what the next load of that file reads.
    const QByteArray saved = LineList::joinLines(loaded);
    FUZZ_CHECK(saved == referenceJoin(loaded));
    FUZZ_CHECK(LineList::splitLines(saved) == loaded);

    // Any lines that a list can hold survive a save and a load exactly, empty ones
    // and a trailing empty one included. The input read as '\n'-separated pieces
    // with the remaining break bytes dropped gives such a list; an empty input
    // stands for the empty list.
    QList<QByteArray> lines;
    if (size != 0) {
        for (QByteArray piece : file.toByteArray().split('\n')) {
            piece.removeIf([](char c) { return c == '\r' || c == '\0'; });
            lines.append(piece);
        }
    }
    FUZZ_CHECK(LineList::splitLines(LineList::joinLines(lines)) == lines);

    const qsizetype cut = file.indexOf('\xff');
    if (cut >= 0)
        checkLoadOver(file.first(cut), file.sliced(cut + 1));
    return 0;
}
