#include "core/codepage.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <cstring>

namespace kelvane::codepage {
namespace {

struct Tables
{
    bool valid = false;
    std::array<char16_t, 256> toUnicode {};
    std::array<char16_t, 256> folded {};
    QHash<char16_t, char> fromUnicode;

    Tables()
    {
        QStringDecoder decoder("windows-1251");
        valid = decoder.isValid();
        for (int b = 0; b < 256; ++b) {
            char16_t c = char16_t(b); // Latin-1 as a last resort, so lookups never fail
            if (valid) {
                const char byte = char(b);
                const QString s = decoder.decode(QByteArrayView(&byte, 1));
                decoder.resetState();
                if (s.size() == 1)
                    c = s.front().unicode();
            }
            toUnicode[b] = c;
            folded[b] = QChar(c).toCaseFolded().unicode();
        }
        // Where two bytes decode to one character, the lower byte wins, as a table lookup would.
        for (int b = 255; b >= 0; --b)
            fromUnicode.insert(toUnicode[b], char(b));
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

bool isAvailable()
{
    return tables().valid;
}

namespace {

void decodeTo(QByteArrayView bytes, char16_t *dst)
{
    const auto &map = tables().toUnicode;
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // Addresses are mostly ASCII, which maps to itself: eight bytes at a time, widened
    // rather than looked up.
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, src + i, 8);
        if (word & 0x8080808080808080ull) {
            for (qsizetype k = i; k < i + 8; ++k)
                dst[k] = map[src[k]];
        } else {
            for (qsizetype k = i; k < i + 8; ++k)
                dst[k] = char16_t(src[k]);
        }
    }
    for (; i < size; ++i)
        dst[i] = map[src[i]];
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    decodeTo(bytes, reinterpret_cast<char16_t *>(out.data()));
    return out;
}

void decode(QByteArrayView bytes, QString &into)
{
    into.resize(bytes.size());
    decodeTo(bytes, reinterpret_cast<char16_t *>(into.data()));
}

QByteArray encode(QStringView text)
{
    const auto &map = tables().fromUnicode;
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            *dst++ = char(c.unicode());
            continue;
        }
        // A character outside the BMP is one character, so one "?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const auto it = map.constFind(c.unicode());
        *dst++ = it == map.constEnd() ? '?' : *it;
    }
    out.truncate(dst - out.data());
    return out;
}

char16_t fold(unsigned char byte)
{
    return tables().folded[byte];
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const auto &f = tables().folded;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y && f[x] != f[y])
            return false;
    }
    return true;
}

} // namespace kelvane::codepage
