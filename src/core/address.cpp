#include "core/address.h"

#include "core/codepage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace kelvane {
namespace {

// The error code of an address that is no URL, shown only when nothing else describes it.
constexpr quint32 invalidUrl = 0x800c0002;

// The engine silently ignores such an address ("http://" alone).
bool needsHostButHasNone(const QUrl &url)
{
    static const QStringList schemes = { QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("ftp"), QStringLiteral("ws"),
                                         QStringLiteral("wss") };
    return url.host().isEmpty() && schemes.contains(url.scheme());
}

// Shown as itself in a reported address: a character the code page holds
// that cannot be mistaken for another one (no controls, blanks or invisible marks).
bool readable(QChar c)
{
    if (c.unicode() < 0x80 || !c.isPrint() || c.isSpace() || c.category() == QChar::Other_Format)
        return false;
    return codepage::decode(codepage::encode(QStringView(&c, 1))) == c;
}

bool isCyrillic(QChar c)
{
    return c.unicode() >= 0x400 && c.unicode() <= 0x4FF;
}

// A host is shown in letters only when it cannot pass for another: every label
// is Latin or Cyrillic, never both, and a Cyrillic name sits under a Cyrillic
// top-level domain ("аpple.com" with a Cyrillic "а" keeps its ASCII form).
bool readableHost(const QString &host)
{
    const QStringList labels = host.split(u'.');
    bool anyCyrillic = false;
    bool lastCyrillic = false;
    for (const QString &label : labels) {
        bool latin = false;
        bool cyrillic = false;
        for (const QChar c : label) {
            if (isCyrillic(c) && readable(c))
                cyrillic = true;
            else if (c.isLetter() && c.unicode() < 0x80)
                latin = true;
            else if (!(c.isDigit() && c.unicode() < 0x80) && c != u'-')
                return false;
        }
        if (latin && cyrillic)
            return false;
        anyCyrillic = anyCyrillic || cyrillic;
        if (!label.isEmpty())
            lastCyrillic = cyrillic;
    }
    return !anyCyrillic || lastCyrillic;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The byte of "%XX" at i, or -1.
int escapedByte(const QString &text, qsizetype i)
{
    if (i + 2 >= text.size() || text[i] != u'%')
        return -1;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Turns each escaped UTF-8 sequence of a readable character back into that
// character; everything else, ASCII escapes included, stays as it is.
QString unescapeReadable(const QString &encoded)
{
    QString out;
    out.reserve(encoded.size());
    qsizetype i = 0;
    while (i < encoded.size()) {
        const int lead = escapedByte(encoded, i);
        // Every character of the code page lies in the BMP: two or three bytes.
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
        if (length) {
            QByteArray bytes(1, char(lead));
            for (int k = 1; k < length; ++k) {
                const int next = escapedByte(encoded, i + 3 * k);
                if (next < 0x80 || next > 0xBF)
                    break;
                bytes.append(char(next));
            }
            if (bytes.size() == length) {
                const QString c = QString::fromUtf8(bytes);
                if (c.size() == 1 && readable(c.front())) {
                    out.append(c);
                    i += 3 * length;
                    continue;
                }
            }
        }
        out.append(encoded[i]);
        ++i;
    }
    return out;
}

// No longer name leads anywhere on Linux (PATH_MAX, in bytes, which are never fewer than
// UTF-16 units).
constexpr qsizetype longestPath = 4096;

bool existsLocally(const QString &name)
{
    return !name.isEmpty() && name.size() < longestPath && !name.contains(QChar(0))
        && QFileInfo::exists(name);
}

QUrl localFileUrl(const QString &name)
{
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(name)));
}

// The local file or folder an address names, if it names one whatever else it might be:
// a text that names an existing one whole is that one, "#" and "?" in its name included;
// else the longest start before a "?" or "#" that names an existing one is that one, and
// the rest its query and fragment, as in the file URL reported for such a page. Anything
// else that starts as a path ("/", "./", "../") is the file of that whole name.
std::optional<QUrl> localUrl(const QString &address)
{
    if (existsLocally(address))
        return localFileUrl(address);
    for (qsizetype cut = qMin(address.size(), longestPath) - 1; cut > 0; --cut) {
        if ((address[cut] != u'?' && address[cut] != u'#') || !existsLocally(address.left(cut)))
            continue;
        QUrl url = localFileUrl(address.left(cut));
        const QStringView rest = QStringView(address).sliced(cut);
        const qsizetype hash = rest.indexOf(u'#');
        if (rest.front() == u'?')
            url.setQuery(rest.sliced(1, (hash < 0 ? rest.size() : hash) - 1).toString(),
                         QUrl::TolerantMode);
        if (hash >= 0)
            url.setFragment(rest.sliced(hash + 1).toString(), QUrl::TolerantMode);
        return url;
    }
    if (address.startsWith(u'/') || address.startsWith(QLatin1String("./"))
        || address.startsWith(QLatin1String("../")))
        return localFileUrl(address);
    return std::nullopt;
}

// The most of an address that a caption or the status bar shows.
constexpr qsizetype shownAddressLength = 2048;

// A character that, shown as itself, would turn the text around it (the bidirectional
// controls: "report\u202Eexe.doc" reads as "reportcod.exe"), break it into lines, or be
// no character the eye can see: shown escaped, as an address holds it.
bool movesOrBreaksText(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// What an address that names no local file is taken for.
QUrl guessedUrl(const QString &address)
{
    // An address that names its scheme is taken as written or not at all: for one that
    // does not parse, the guesses below make up another ("http://exa mple.com" would
    // become "http://http//exa mple.com").
    static const QRegularExpression schemeForm(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString trimmed = address.trimmed();
    if (schemeForm.match(trimmed).hasMatch() && !QUrl(trimmed).isValid())
        return QUrl();
    return QUrl::fromUserInput(address, QDir::currentPath());
}

} // namespace

QUrl urlFromAddress(const QString &address)
{
    if (address.isEmpty())
        return QUrl();
    if (const std::optional<QUrl> local = localUrl(address))
        return *local;
    return guessedUrl(address);
}

QString addressFromUrl(const QUrl &given)
{
    // A local page's query or fragment (a manual's search, a section) is part of what it
    // shows, and a plain path cannot hold it: such a page is given as a file URL.
    if (given.isLocalFile() && !given.hasQuery() && !given.hasFragment())
        return given.toLocalFile();
    // A password is not shown, and a user name before the host can make it look like
    // another ("http://bank.test:login@evil.test/").
    const QUrl url = given.adjusted(QUrl::RemoveUserInfo);
    QString text = unescapeReadable(QString::fromLatin1(url.toEncoded()));
    const QString asciiHost = url.host(QUrl::FullyEncoded);
    const QString host = shownHost(url);
    if (host != asciiHost) {
        const qsizetype at = url.scheme().size() + 3; // "scheme://"
        if (QStringView(text).mid(at, asciiHost.size()) == asciiHost)
            text.replace(at, asciiHost.size(), host);
    }
    return text;
}

QString withoutUserInfo(const QString &address)
{
    if (localUrl(address))
        return address;
    static const QRegularExpression schemeForm(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch scheme = schemeForm.match(address);
    qsizetype start = 0;
    if (scheme.hasMatch()) {
        start = scheme.capturedEnd();
    } else {
        // Typed without a scheme, "user:password@host" is still taken as a web address.
        const QUrl url = guessedUrl(address);
        if (url.userInfo().isEmpty())
            return address;
        while (start < address.size() && address[start].isSpace())
            ++start;
    }
    qsizetype end = start;
    while (end < address.size() && !QStringView(u"/?#\\").contains(address[end]))
        ++end;
    const qsizetype at = end > start ? address.lastIndexOf(u'@', end - 1) : -1;
    if (at < start)
        return address;
    return address.left(start) + address.mid(at + 1);
}

QUrl siteOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                        | QUrl::RemoveFragment);
}

QString shownHost(const QUrl &url)
{
    // Hosts come in their ASCII form; QUrl decodes one only where its registry
    // guards against look-alike names, which is not enough.
    const QString decoded = url.host(QUrl::PrettyDecoded);
    return readableHost(decoded) ? decoded : url.host(QUrl::FullyEncoded);
}

QString shownSite(const QUrl &url)
{
    const QUrl site = siteOf(url);
    // A local site has no path to be shown by.
    if (site.isLocalFile())
        return shownAddress(QString::fromLatin1(site.toEncoded()));
    return shownAddress(addressFromUrl(site));
}

QString shownAddress(const QString &address)
{
    // Most addresses have nothing to escape: they are shown as they are, uncopied.
    const QStringView start = QStringView(address).left(shownAddressLength);
    if (std::none_of(start.begin(), start.end(),
                     [](QChar c) { return c.isSurrogate() || movesOrBreaksText(c.unicode()); })) {
        if (address.size() <= shownAddressLength)
            return address;
        return address.left(shownAddressLength) + QChar(0x2026);
    }
    QString shown;
    shown.reserve(qMin(address.size(), shownAddressLength) + 1);
    for (qsizetype i = 0; i < address.size();) {
        // Half a character is never shown, nor half of its escape.
        const qsizetype length = address[i].isHighSurrogate() && i + 1 < address.size()
                && address[i + 1].isLowSurrogate()
            ? 2
            : 1;
        const QStringView c = QStringView(address).sliced(i, length);
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
        if (movesOrBreaksText(code)) {
            const QByteArray escaped = c.toUtf8().toPercentEncoding();
            if (shown.size() + escaped.size() > shownAddressLength)
                return shown + QChar(0x2026);
            shown += QLatin1String(escaped);
        } else {
            if (shown.size() + length > shownAddressLength)
                return shown + QChar(0x2026);
            shown += c;
        }
        i += length;
    }
    return shown;
}

QString withoutScriptScheme(const QString &pasted)
{
    constexpr QStringView scheme = u"javascript:";
    const auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
    qsizetype start = 0;
    bool found = false;
    for (;;) {
        // Blanks before the scheme: the C0 controls and space that the URL Standard strips,
        // and the Unicode ones that Qt's guess at a typed address trims.
        while (start < pasted.size() && blank(pasted[start]))
            ++start;
        qsizetype at = start;
        qsizetype matched = 0;
        while (at < pasted.size() && matched < scheme.size()) {
            const char16_t c = pasted[at].unicode();
            if (c == u'\t' || c == u'\n' || c == u'\r') {
                ++at;
                continue;
            }
            // A scheme is ASCII: its letter case is ASCII's alone.
            const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
            if (lower != scheme[matched].unicode())
                break;
            ++at;
            ++matched;
        }
        if (matched < scheme.size())
            break;
        start = at;
        found = true;
    }
    return found ? pasted.mid(start) : pasted;
}

QString engineFailureText(const QString &description, const QString &systemText, quint32 code)
{
    qsizetype end = description.size();
    while (end > 0) {
        const QChar c = description[end - 1];
        if (!(c.isSpace() || c.category() == QChar::Other_Control || c == u'.'))
            break;
        --end;
    }
    if (end > 0)
        return description.left(end);
    if (!systemText.isEmpty())
        return systemText;
    return QStringLiteral("OLE error %1").arg(code, 8, 16, QLatin1Char('0'));
}

bool isEmptyPage(const QUrl &url)
{
    // ASCII letter case only, as the engine's: Unicode's folding makes the Kelvin sign a
    // "k", but in the encoded path every other letter is a percent escape.
    return url.scheme() == QLatin1String("about")
        && url.path(QUrl::FullyEncoded).compare(QLatin1String("blank"), Qt::CaseInsensitive) == 0;
}

bool isNavigable(const QUrl &url)
{
    return url.isValid() && !url.isEmpty() && !needsHostButHasNone(url);
}

bool opensForever(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    struct stat info;
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &info) != 0)
        return false;
    return !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode)
             || S_ISBLK(info.st_mode));
}

QString invalidAddressText()
{
    return engineFailureText(QStringLiteral("Invalid URL"), QString(), invalidUrl);
}

} // namespace kelvane
