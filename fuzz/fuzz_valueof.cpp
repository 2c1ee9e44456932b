// Settings lookup: ValueOf and Find on a list loaded from a file.
// Input: the name looked up, LF, then the file's bytes.

#include "core/codepage.h"
#include "core/linelist.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>

using kelvane::LineList;
using kelvane::fuzz::Windows1251;

// Both lookups rest on the byte folds: with 256 bytes every pair can be checked
// once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const Windows1251 &cp = Windows1251::instance();
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char x = char(a);
            const char y = char(b);
            FUZZ_CHECK((kelvane::codepage::fold(a) == kelvane::codepage::fold(b))
                       == cp.equalsIgnoringCase(QByteArrayView(&x, 1), QByteArrayView(&y, 1)));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype lf = input.indexOf('\n');
    const QByteArrayView name = lf < 0 ? input : input.first(lf);
    const QByteArrayView file = lf < 0 ? QByteArrayView() : input.sliced(lf + 1);
    const Windows1251 &cp = Windows1251::instance();

    LineList list;
    for (const QByteArray &line : LineList::splitLines(file))
        list.add(line);

    // The first line whose part before its first "=" is the name, letter case
    // ignored through the platform's own folding; everything after that "=".
    QByteArray expected;
    for (const QByteArray &line : list.lines()) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && cp.equalsIgnoringCase(QByteArrayView(line).first(eq), name)) {
            expected = line.sliced(eq + 1);
            break;
        }
    }
    FUZZ_CHECK(list.valueOf(name) == expected);

    qsizetype found = -1;
    for (qsizetype i = 0; i < list.count() && found < 0; ++i) {
        if (cp.equalsIgnoringCase(list.get(i), name))
            found = i;
    }
    FUZZ_CHECK(list.find(name) == found);

    return 0;
}
