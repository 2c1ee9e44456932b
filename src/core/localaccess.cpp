#include "core/localaccess.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace kelvane {
namespace {

// The path a file URL names, percent-encoding undone; empty for what is no plain local
// path. A file URL with a host would be another machine's file, and a NUL would cut the
// name short at the system's call.
QString rawPath(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return QString();
    const QString path = url.toLocalFile();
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

} // namespace kelvane
