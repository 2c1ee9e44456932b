#pragma once

// What the fuzz targets share: a failed property aborts, so libFuzzer keeps the
// input; and the code page taken straight from the platform's codec, to compare
// our own tables against.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void() : kelvane::fuzz::violated(#condition, __FILE__, __LINE__))

namespace kelvane::fuzz {

[[noreturn]] inline void violated(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
    std::abort();
}

class Windows1251
{
public:
    static const Windows1251 &instance()
    {
        static const Windows1251 table;
        return table;
    }

    char16_t decode(unsigned char byte) const { return m_toUnicode[byte]; }

    // The byte for c, or -1 when the code page has none.
    int byteFor(char16_t c) const { return m_fromUnicode.value(c, -1); }

    // Same length, and the platform's case-insensitive compare calls them equal.
    bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b) const
    {
        return a.size() == b.size()
            && QString::compare(decodeAll(a), decodeAll(b), Qt::CaseInsensitive) == 0;
    }

    QString decodeAll(QByteArrayView bytes) const
    {
        QString s;
        s.reserve(bytes.size());
        for (const char b : bytes)
            s.append(QChar(decode(static_cast<unsigned char>(b))));
        return s;
    }

private:
    Windows1251()
    {
        // Each byte on its own, so a byte that the codec cannot map shows up
        // as a character count other than one.
        QStringDecoder decoder("windows-1251", QStringDecoder::Flag::Stateless);
        if (!decoder.isValid()) {
            std::fprintf(stderr, "no windows-1251 codec on this system\n");
            std::abort();
        }
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            FUZZ_CHECK(s.size() == 1);
            m_toUnicode[b] = s.front().unicode();
            FUZZ_CHECK(!m_fromUnicode.contains(m_toUnicode[b])); // 256 distinct characters
            m_fromUnicode.insert(m_toUnicode[b], b);
        }
    }

    std::array<char16_t, 256> m_toUnicode {};
    QHash<char16_t, int> m_fromUnicode;
};

} // namespace kelvane::fuzz
