// Windows-1251: bytes decoded and encoded again; any UTF-16 text encoded.

#include "core/codepage.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using kelvane::fuzz::Windows1251;
namespace codepage = kelvane::codepage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Windows1251 &cp = Windows1251::instance();

    // Every byte is one character, the platform codec's, and comes back as itself.
    const QByteArrayView bytes(data, qsizetype(size));
    const QString decoded = codepage::decode(bytes);
    FUZZ_CHECK(decoded == cp.decodeAll(bytes));
    FUZZ_CHECK(codepage::encode(decoded) == bytes);

    // The same input as UTF-16, lone surrogates and all: one byte per character,
    // a pair being one character; "?" for what the code page lacks.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), data, size / 2 * sizeof(char16_t));
    QByteArray expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            expected += '?';
            ++i;
            continue;
        }
        const int b = cp.byteFor(text[i].unicode());
        expected += b < 0 ? '?' : char(b);
    }
    FUZZ_CHECK(codepage::encode(text) == expected);
    return 0;
}
