// What a page from disk may load by itself, on a small tree made at start: a page in
// site/, files inside and beside it, a link out of it, a link that stays inside, a FIFO.
// Input: a reference as a page would write it (UTF-8), resolved against the page as
// the engine does and also put after the page's folder as it stands ("..", "%2e"
// and all). Property: whatever is allowed is a regular file strictly below the page's
// folder on disk, found here by a path walk of our own, and nothing is ever allowed to
// be read.

#include "core/localaccess.h"
#include "reference.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray root; // as made, resolved
QUrl page;

void make(const char *name)
{
    const QByteArray path = root + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
}

void removeTree()
{
    for (const char *name : { "site/out", "site/in", "site/fifo", "site/index.html", "site/a.png",
                              "site/notes.txt", "site/sub/b.html", "secret.html", "secret.txt" })
        ::unlink((root + '/' + name).constData());
    ::rmdir((root + "/site/sub").constData());
    ::rmdir((root + "/site").constData());
    ::rmdir(root.constData());
}

// "." and ".." taken out of an absolute path segment by segment, as a URL's path is.
QByteArray lexical(const QByteArray &path)
{
    QList<QByteArray> kept;
    for (const QByteArray &segment : path.split('/')) {
        if (segment.isEmpty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return '/' + kept.join('/');
}

// The regular file the engine would open for target, resolved by the system, or empty.
QByteArray fileOnDisk(const QUrl &target)
{
    if (!target.isLocalFile() || !target.host().isEmpty())
        return QByteArray();
    const QByteArray path = QFile::encodeName(target.toLocalFile());
    if (!path.startsWith('/') || path.contains('\0'))
        return QByteArray();
    char real[PATH_MAX];
    struct stat info;
    if (!::realpath(lexical(path).constData(), real) || ::stat(real, &info) != 0
        || !S_ISREG(info.st_mode))
        return QByteArray();
    return real;
}

void check(const QUrl &target)
{
    FUZZ_CHECK(!kelvane::mayLoadLocalFile(page, target, kelvane::LocalUse::Read));
    for (const auto use : { kelvane::LocalUse::Frame, kelvane::LocalUse::Resource }) {
        if (kelvane::mayLoadLocalFile(page, target, use))
            FUZZ_CHECK(fileOnDisk(target).startsWith(root + "/site/"));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *tmp = std::getenv("TMPDIR");
    QByteArray name = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/fuzz_localaccess.XXXXXX";
    FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
    char real[PATH_MAX];
    FUZZ_CHECK(::realpath(name.constData(), real) != nullptr);
    root = real;
    std::atexit(removeTree);
    FUZZ_CHECK(::mkdir((root + "/site").constData(), 0700) == 0);
    FUZZ_CHECK(::mkdir((root + "/site/sub").constData(), 0700) == 0);
    for (const char *file : { "site/index.html", "site/a.png", "site/notes.txt", "site/sub/b.html",
                              "secret.html", "secret.txt" })
        make(file);
    FUZZ_CHECK(::symlink("..", (root + "/site/out").constData()) == 0);
    FUZZ_CHECK(::symlink("sub", (root + "/site/in").constData()) == 0);
    FUZZ_CHECK(::mkfifo((root + "/site/fifo").constData(), 0600) == 0);
    page = QUrl::fromLocalFile(QString::fromLocal8Bit(root + "/site/index.html"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(page.resolved(QUrl(text)));
    check(QUrl(page.toString(QUrl::FullyEncoded).chopped(int(std::strlen("index.html"))) + text));
    return 0;
}
