// The text window's file rules: the text a file shows, the encoding it is
// saved in, and the bytes that text is saved as.

#include "core/textfile.h"
#include "reference.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

using kelvane::TextEncoding;
using kelvane::fuzz::Windows1251;

namespace {

// What the text box's document takes as a paragraph break in a UTF-8 text:
// besides "\n", the two separators and the two characters it marks frames with.
bool breaksInDocument(QChar c)
{
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator
        || c == u'\uFDD0' || c == u'\uFDD1';
}

// CR LF, a lone CR and a lone LF each become "\n".
QString withUnifiedBreaks(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out += text[i] == u'\r' ? QChar(u'\n') : text[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView file(reinterpret_cast<const char *>(data), qsizetype(size));
    const Windows1251 &cp = Windows1251::instance();

    // Up to the first NUL. Strict UTF-8 is what Qt's own decoder turns back into the
    // same bytes; it is read as UTF-8 when it holds anything but ASCII.
    if (const qsizetype nul = file.indexOf('\0'); nul >= 0)
        file.truncate(nul);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = utf8(file);
    bool ascii = true;
    for (const char b : file)
        ascii = ascii && static_cast<unsigned char>(b) < 0x80;
    const bool isUtf8 = !ascii && !utf8.hasError() && decoded.toUtf8() == file;
    const bool hasBom = isUtf8 && file.startsWith("\xEF\xBB\xBF");
    const TextEncoding encoding = !isUtf8 ? TextEncoding::Windows1251
        : hasBom                          ? TextEncoding::Utf8WithBom
                                          : TextEncoding::Utf8;

    const QString shown =
        withUnifiedBreaks(isUtf8 ? decoded.sliced(hasBom ? 1 : 0) : cp.decodeAll(file));
    const kelvane::FileText read =
        kelvane::textFromFileBytes(QByteArrayView(data, qsizetype(size)));
    FUZZ_CHECK(read.text == shown);
    FUZZ_CHECK(read.encoding == encoding);

    // Saved again, every break is CR LF and nothing is added at the end; a mark read is
    // written again. In UTF-8 the document breaks a few more characters than "\n".
    QString settled = shown;
    QByteArray saved;
    if (hasBom)
        saved += "\xEF\xBB\xBF";
    if (isUtf8) {
        for (QChar &c : settled) {
            if (breaksInDocument(c))
                c = u'\n';
        }
        saved += QString(settled).replace(u'\n', QStringLiteral("\r\n")).toUtf8();
    } else {
        for (const QChar c : shown)
            saved += c == u'\n' ? QByteArray("\r\n") : QByteArray(1, char(cp.byteFor(c.unicode())));
    }

    // Through the text box's own document, as the window loads and saves it:
    // the raw text it hands back holds each line as a paragraph.
    QTextDocument document;
    document.setPlainText(read.text);
    const QByteArray written = kelvane::textToFileBytes(document.toRawText(), read.encoding);
    FUZZ_CHECK(written == saved);
    const kelvane::FileText again = kelvane::textFromFileBytes(written);
    FUZZ_CHECK(again.text == settled);
    // Only the breaks changed, so the encoding holds unless they were all that was not ASCII.
    bool settledAscii = true;
    for (const QChar c : settled)
        settledAscii = settledAscii && c.unicode() < 0x80;
    FUZZ_CHECK(again.encoding == (hasBom || !settledAscii ? encoding : TextEncoding::Windows1251));

    // Typed or pasted text saved in UTF-8: the input's bytes taken as UTF-16, where
    // a lone surrogate is one "?" and the separators are CR LF.
    const QStringView typed(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    QString expected;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            expected += QStringLiteral("\r\n");
        } else if (c.isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()) {
            expected += c;
            expected += typed[++i];
        } else {
            expected += c.isSurrogate() ? QChar(u'?') : c;
        }
    }
    const QByteArray typedBytes = kelvane::textToFileBytes(typed, TextEncoding::Utf8WithBom);
    FUZZ_CHECK(typedBytes == "\xEF\xBB\xBF" + expected.toUtf8());
    return 0;
}
