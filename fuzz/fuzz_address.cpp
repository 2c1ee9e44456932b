// Addresses: what a navigation reports, typed back into the address box.
// Input: URL text (UTF-8), parsed strictly, tolerantly and after "http://"; its
// lines are also put into a URL piece by piece, and the whole text is a failure
// description (its first four bytes the code, what follows its first LF the system text).

#include "core/address.h"
#include "reference.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// An empty folder, so that no address names an existing file. The rules only
// look at the current folder while they run: the rest of the time it is the
// one the fuzzer was started in, where relative corpus and artifact paths lead.
QByteArray emptyDir;
QByteArray startDir;

// A character a caption must not show as itself: it would turn the text around it, break
// it into lines, or be invisible.
bool movesOrBreaks(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    }
    return false;
}

struct InEmptyDir
{
    InEmptyDir() { FUZZ_CHECK(::chdir(emptyDir.constData()) == 0); }
    ~InEmptyDir() { FUZZ_CHECK(::chdir(startDir.constData()) == 0); }
};

// A URL that is reported as an address to be typed back: a web address, or a local
// file with a query or fragment, which is shown as a file URL. Other local files are
// shown as plain paths, which are not meant to come back as URLs. The engine's file
// URLs always have an absolute path; "file:1///x" would pass for a host and port.
bool typedBack(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty() || url.scheme().isEmpty())
        return false;
    if (url.isLocalFile())
        return (url.hasQuery() || url.hasFragment()) && url.path().startsWith(u'/');
    return !url.host(QUrl::FullyEncoded).isEmpty();
}

void checkRoundTrip(const QUrl &url)
{
    // Whatever it is, a URL gets an address, which a caption shows the start of.
    const QString address = kelvane::addressFromUrl(url);
    const QString shown = kelvane::shownAddress(address);
    FUZZ_CHECK(shown.size() <= 2049);
    FUZZ_CHECK(!movesOrBreaks(shown));
    // Where there is nothing to escape, the caption shows the address or its start.
    if (!movesOrBreaks(address))
        FUZZ_CHECK(shown == address || address.startsWith(shown.chopped(1)));
    if (!typedBack(url))
        return;
    // No user name or password is shown, and cleaning the address finds none.
    FUZZ_CHECK(kelvane::withoutUserInfo(address) == address);
    // Typed back it goes through Qt's guess, which moves an FTP path's leading "//"
    // behind "/%2F": another URL, whose first folder is no longer the empty one.
    if (url.scheme() == QLatin1String("ftp") && url.path().startsWith(QLatin1String("//")))
        return;
    const InEmptyDir inside;
    const QUrl back = kelvane::urlFromAddress(address);
    FUZZ_CHECK(back.userInfo().isEmpty());
    FUZZ_CHECK(back.toEncoded() == url.adjusted(QUrl::RemoveUserInfo).toEncoded());
}

// The empty page is "about:blank" with its path in any ASCII letter case.
bool emptyPageReference(const QUrl &url)
{
    if (url.scheme() != QLatin1String("about"))
        return false;
    QString lower = url.path();
    for (QChar &c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lower == QLatin1String("blank");
}

bool strippedAtEnd(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == u'.';
}

void checkFailureText(const QString &description, const QString &systemText, quint32 code)
{
    const QString text = kelvane::engineFailureText(description, systemText, code);
    qsizetype kept = description.size();
    while (kept > 0 && strippedAtEnd(description[kept - 1]))
        --kept;
    if (kept > 0) {
        // The description cut after its last character worth showing.
        FUZZ_CHECK(text.size() == kept && description.startsWith(text));
        FUZZ_CHECK(!strippedAtEnd(text.back()));
    } else if (!systemText.isEmpty()) {
        FUZZ_CHECK(text == systemText);
    } else {
        FUZZ_CHECK(text
                   == QStringLiteral("OLE error ")
                       + QString::number(code, 16).rightJustified(8, u'0'));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char cwd[4096];
    FUZZ_CHECK(::getcwd(cwd, sizeof cwd) != nullptr);
    startDir = cwd;
    const char *tmp = std::getenv("TMPDIR");
    QByteArray name = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/fuzz_address.XXXXXX";
    FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
    emptyDir = name;
    // Nothing is ever made in it, so it goes as it came.
    std::atexit([] { ::rmdir(emptyDir.constData()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const QUrl strict(text, QUrl::StrictMode);
    const QUrl tolerant(text, QUrl::TolerantMode);
    // As the address box would guess it, so that a mutation that breaks the
    // scheme still gives a web address with the rest of the text in it.
    const QUrl guessed(QLatin1String("http://") + text, QUrl::TolerantMode);
    checkRoundTrip(strict);
    checkRoundTrip(tolerant);
    checkRoundTrip(guessed);

    // Pieces put in as they are, which parsing never gives: a host with
    // anything in it, a path with no slash under a host, and so on.
    const QStringList lines = text.split(u'\n');
    QUrl pieces;
    pieces.setScheme(lines.value(0));
    // Qt takes decoded credentials only name and password apart.
    const QString userInfo = lines.value(1);
    const qsizetype colon = userInfo.indexOf(u':');
    pieces.setUserName(colon < 0 ? userInfo : userInfo.first(colon), QUrl::DecodedMode);
    if (colon >= 0)
        pieces.setPassword(userInfo.sliced(colon + 1), QUrl::DecodedMode);
    pieces.setHost(lines.value(2), QUrl::DecodedMode);
    pieces.setPath(lines.value(3), QUrl::DecodedMode);
    pieces.setQuery(lines.value(4), QUrl::DecodedMode);
    pieces.setFragment(lines.value(5), QUrl::DecodedMode);
    checkRoundTrip(pieces);

    for (const QUrl &url : { strict, tolerant, guessed, pieces })
        FUZZ_CHECK(kelvane::isEmptyPage(url) == emptyPageReference(url));
    // Any letter case of the word, the scheme's included.
    QString blank = QStringLiteral("about:blank");
    for (qsizetype i = 0; i < blank.size() && i < qsizetype(size); ++i) {
        if (blank[i] != u':' && (data[i] & 1))
            blank[i] = blank[i].toUpper();
    }
    FUZZ_CHECK(kelvane::isEmptyPage(QUrl(blank, QUrl::StrictMode)));

    quint32 code = 0;
    std::memcpy(&code, data, size < sizeof code ? size : sizeof code);
    const qsizetype lf = text.indexOf(u'\n');
    checkFailureText(text, lf < 0 ? QString() : text.sliced(lf + 1), code);
    return 0;
}
