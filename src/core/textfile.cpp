#include "core/textfile.h"

#include "core/codepage.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace kelvane {
namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF", 3);

enum class Form { Ascii, Utf8, Other };

// Strict UTF-8 only: an overlong form, an encoded surrogate, anything above
// U+10FFFF or a sequence cut short makes the bytes Other, so that a
// Windows-1251 page is never taken for UTF-8 by a lenient decoder's guess.
Form formOf(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    bool ascii = true;
    while (p != end) {
        // Most of a page is markup: skip ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        ascii = false;
        // The range of the first continuation byte is what rules out overlong
        // forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
        int continuations = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return Form::Other;
        }
        if (end - p <= continuations || p[1] < low || p[1] > high)
            return Form::Other;
        for (int i = 2; i <= continuations; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return Form::Other;
        }
        p += continuations + 1;
    }
    return ascii ? Form::Ascii : Form::Utf8;
}

// CR LF and a lone CR become "\n", in place and in one pass (QString::replace
// is far slower on a large file with many breaks).
void unifyBreaks(QString &text)
{
    QChar *out = text.data();
    const QChar *in = out;
    const QChar *const end = in + text.size();
    while (in != end) {
        const QChar c = *in++;
        if (c == u'\r') {
            *out++ = u'\n';
            if (in != end && *in == u'\n')
                ++in;
        } else {
            *out++ = c;
        }
    }
    text.truncate(out - text.constData());
}

QByteArray encodePiece(QStringView piece, TextEncoding encoding)
{
    // QString::toUtf8() writes "?" for a lone surrogate.
    return encoding == TextEncoding::Windows1251 ? codepage::encode(piece) : piece.toUtf8();
}

} // namespace

FileText textFromFileBytes(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    FileText result;
    if (formOf(bytes) == Form::Utf8) {
        result.encoding = TextEncoding::Utf8;
        if (bytes.startsWith(byteOrderMark)) {
            result.encoding = TextEncoding::Utf8WithBom;
            bytes = bytes.sliced(byteOrderMark.size());
        }
        // Only the mark already taken off is dropped: a second one is part of the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        result.text = decoder.decode(bytes);
    } else {
        result.text = codepage::decode(bytes);
    }
    // CR and LF are single bytes in both encodings and decode to themselves.
    unifyBreaks(result.text);
    return result;
}

QByteArray textToFileBytes(QStringView rawText, TextEncoding encoding)
{
    QByteArray out;
    if (encoding == TextEncoding::Windows1251)
        out.reserve(rawText.size() + rawText.size() / 16);
    if (encoding == TextEncoding::Utf8WithBom)
        out.append(byteOrderMark);
    qsizetype start = 0;
    for (qsizetype i = 0; i < rawText.size(); ++i) {
        const char16_t c = rawText[i].unicode();
        if (c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            continue;
        out += encodePiece(rawText.sliced(start, i - start), encoding);
        out += "\r\n";
        start = i + 1;
    }
    out += encodePiece(rawText.sliced(start), encoding);
    return out;
}

} // namespace kelvane
