// Download names: what a page suggests (UTF-8, and the same bytes read as UTF-16, which
// gives halves of characters too) becomes a name that is safe to offer, and a name that
// already is one stays as it is.

#include "core/downloadname.h"
#include "reference.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

bool unwanted(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c == u'/' || c == u'\\';
    }
}

// Whether every character is whole and none is one a name may not hold.
bool clean(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            if (unwanted(QChar::surrogateToUcs4(c, name.at(i + 1))))
                return false;
            ++i;
        } else if (unwanted(c.unicode())) {
            return false;
        }
    }
    return true;
}

void check(const QString &suggested)
{
    const QString name = kelvane::downloadFileName(suggested);
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(name.toUtf8().size() <= kelvane::maxDownloadNameBytes);
    FUZZ_CHECK(clean(name));
    FUZZ_CHECK(name.at(0) != u'.' && !name.at(0).isSpace());
    FUZZ_CHECK(!name.at(name.size() - 1).isSpace());
    FUZZ_CHECK(kelvane::downloadFileName(name) == name);
    // A suggestion that is a fine name already is offered as it came.
    if (clean(suggested) && !suggested.isEmpty() && suggested.trimmed() == suggested
        && suggested.at(0) != u'.' && suggested.toUtf8().size() <= kelvane::maxDownloadNameBytes)
        FUZZ_CHECK(name == suggested);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    check(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    return 0;
}
