#include "core/textfile.h"

#include "core/codepage.h"

#include <QStringDecoder>

namespace kelvane {
namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF", 3);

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
    // Qt's check is strict: an overlong form, an encoded surrogate, anything above
    // U+10FFFF or a sequence cut short fails it, so a Windows-1251 page is never
    // taken for UTF-8 by a lenient guess.
    if (bytes.isValidUtf8()) {
        const bool marked = bytes.startsWith(byteOrderMark);
        // Only the mark taken off here is dropped: a second one is part of the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        result.text = decoder.decode(marked ? bytes.sliced(byteOrderMark.size()) : bytes);
        // Anything but ASCII takes more bytes than UTF-16 units. All ASCII reads the
        // same either way, and stays Windows-1251 for what is typed into it.
        if (marked)
            result.encoding = TextEncoding::Utf8WithBom;
        else if (result.text.size() != bytes.size())
            result.encoding = TextEncoding::Utf8;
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
