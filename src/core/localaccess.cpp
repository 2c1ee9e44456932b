#include "core/localaccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace kelvane {
namespace {

// Whether the engine opens a file URL with this host as a file of this machine: with no
// host, "localhost" or a name below it (where frames live). With any other it opens
// nothing, and the path names no file here.
bool isThisMachine(const QString &host)
{
    return host.isEmpty() || host == QLatin1String("localhost")
        || host.endsWith(QLatin1String(".localhost"));
}

// The path a file URL names, percent-encoding undone; empty for what is no plain local
// path. A NUL would cut the name short at the system's call.
QString rawPath(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile() || !isThisMachine(url.host()))
        return QString();
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(u'/') && !path.contains(QChar(0)) ? path : QString();
}

// "." and ".." taken out as the engine does before it opens anything.
QString clean(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// Where a path leads on disk, every symbolic link followed; empty when nothing is there.
QString resolved(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

bool isBelowFolder(const QString &folder, const QString &path)
{
    if (!folder.startsWith(u'/'))
        return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.size() > prefix.size() && path.startsWith(prefix, Qt::CaseSensitive);
}

bool showsAsDocumentOrImage(const QString &fileName)
{
    static const QString shown[] = {
        // documents
        QStringLiteral("htm"),
        QStringLiteral("html"),
        QStringLiteral("shtm"),
        QStringLiteral("shtml"),
        QStringLiteral("xht"),
        QStringLiteral("xhtm"),
        QStringLiteral("xhtml"),
        QStringLiteral("svg"),
        // images
        QStringLiteral("apng"),
        QStringLiteral("avif"),
        QStringLiteral("bmp"),
        QStringLiteral("gif"),
        QStringLiteral("ico"),
        QStringLiteral("jfif"),
        QStringLiteral("jpeg"),
        QStringLiteral("jpg"),
        QStringLiteral("pjp"),
        QStringLiteral("pjpeg"),
        QStringLiteral("png"),
        QStringLiteral("webp"),
    };
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.indexOf(u'/', dot) >= 0)
        return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    return std::find(std::begin(shown), std::end(shown), extension) != std::end(shown);
}

bool mayLoadLocalFile(const QUrl &page, const QUrl &target, LocalUse use)
{
    if (use == LocalUse::Read)
        return false;
    // The page's folder is the one its address names, where its relative links lead
    // ("file:///d/" names /d itself), even when the page is a link to a file elsewhere.
    const QString pagePath = rawPath(page);
    const QString folder = resolved(clean(pagePath.left(pagePath.lastIndexOf(u'/') + 1)));
    const QString path = clean(rawPath(target));
    const QString file = resolved(path);
    if (folder.isEmpty() || file.isEmpty() || !isBelowFolder(folder, file)
        || !QFileInfo(file).isFile())
        return false;
    // The engine picks a frame's type from the name in the address, not the link's target.
    return use != LocalUse::Frame || showsAsDocumentOrImage(QFileInfo(path).fileName());
}

QUrl framedLocalUrl(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile() || !isThisMachine(url.host()))
        return url;
    // The bytes the path stands for, not its text: a name that is no valid UTF-8 must not
    // come out as another file's. SHA-256 in hex fills two labels of a host name.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex();
    QUrl framed = url;
    framed.setHost(QString::fromLatin1(hash.left(32) + '.' + hash.mid(32) + ".localhost"));
    return framed;
}

QUrl plainLocalUrl(const QUrl &url)
{
    if (!url.isLocalFile() || url.host().isEmpty() || !isThisMachine(url.host()))
        return url;
    QUrl plain = url;
    plain.setHost(QString());
    return plain;
}

} // namespace kelvane
