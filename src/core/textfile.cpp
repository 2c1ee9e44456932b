#include "core/textfile.h"

#include "core/codepage.h"

namespace kelvane {

QString textFromFileBytes(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString text = codepage::decode(bytes);
    // Bytes 0x0D and 0x0A decode to themselves, so the breaks can be unified
    // after decoding, in place and in one pass (QString::replace is far slower
    // on a large file with many breaks).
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
    return text;
}

QByteArray textToFileBytes(QStringView rawText)
{
    QByteArray out;
    out.reserve(rawText.size() + rawText.size() / 16);
    qsizetype start = 0;
    for (qsizetype i = 0; i < rawText.size(); ++i) {
        const char16_t c = rawText[i].unicode();
        if (c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            continue;
        out += codepage::encode(rawText.sliced(start, i - start));
        out += "\r\n";
        start = i + 1;
    }
    out += codepage::encode(rawText.sliced(start));
    return out;
}

} // namespace kelvane
