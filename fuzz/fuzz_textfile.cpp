// The text window's file rules: the text a file shows, and the bytes that text
// is saved as.

#include "core/textfile.h"
#include "reference.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>

using kelvane::fuzz::Windows1251;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    const Windows1251 &cp = Windows1251::instance();

    // Up to the first NUL; CR LF, a lone CR and a lone LF are each one break.
    // Saved again, every break is CR LF and nothing is added at the end.
    QString shown;
    QByteArray saved;
    for (qsizetype i = 0; i < file.size() && file[i] != '\0'; ++i) {
        if (file[i] == '\r' || file[i] == '\n') {
            if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')
                ++i;
            shown += QLatin1Char('\n');
            saved += "\r\n";
        } else {
            shown += QChar(cp.decode(static_cast<unsigned char>(file[i])));
            saved += file[i];
        }
    }
    const QString text = kelvane::textFromFileBytes(file);
    FUZZ_CHECK(text == shown);

    // Through the text box's own document, as the window loads and saves it:
    // the raw text it hands back holds each line as a paragraph.
    QTextDocument document;
    document.setPlainText(text);
    const QByteArray written = kelvane::textToFileBytes(document.toRawText());
    FUZZ_CHECK(written == saved);
    FUZZ_CHECK(kelvane::textFromFileBytes(written) == text);
    return 0;
}
