#include "core/schemehandler.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringList>

namespace kelvane {
namespace {

// One group of a desktop-entry style file ("[Default Applications]"), key by key.
// QSettings would read the ";" lists and "Name[ru]" keys its own way.
QHash<QString, QString> readGroup(const QString &fileName, const QString &group)
{
    QHash<QString, QString> values;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!values.contains(key)) // the first one counts
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

QStringList dirsFrom(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString homeDir(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::home().filePath(fallback) : value;
}

// The folders that hold .desktop files, the user's first.
QStringList applicationDirs()
{
    QStringList dirs { homeDir("XDG_DATA_HOME", QStringLiteral(".local/share")) };
    dirs += dirsFrom("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (QString &dir : dirs)
        dir = QDir(dir).filePath(QStringLiteral("applications"));
    return dirs;
}

// The mimeapps.list files, most important first: the user's, the system's, each with
// the current desktop's own list before the common one.
QStringList mimeappsLists()
{
    QStringList desktops;
    for (const QString &desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    QStringList dirs { homeDir("XDG_CONFIG_HOME", QStringLiteral(".config")) };
    dirs += dirsFrom("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    dirs += applicationDirs();
    QStringList lists;
    for (const QString &dir : std::as_const(dirs)) {
        for (const QString &desktop : std::as_const(desktops))
            lists << QDir(dir).filePath(desktop + QLatin1String("-mimeapps.list"));
        lists << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    }
    return lists;
}

// The .desktop file of an application id, if it is installed and not hidden. An id
// with dashes may name a file in a subfolder ("kde-app.desktop" is kde/app.desktop).
QString desktopFile(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1String("..")) || id.contains(QLatin1Char('/')))
        return QString();
    QStringList names { id };
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0;
         dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        QString nested = id;
        nested[dash] = QLatin1Char('/');
        names << nested;
    }
    for (const QString &dir : applicationDirs()) {
        for (const QString &name : std::as_const(names)) {
            const QString path = QDir(dir).filePath(name);
            if (!QFile::exists(path))
                continue;
            const QHash<QString, QString> entry = readGroup(path, QStringLiteral("Desktop Entry"));
            if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                return QString();
            return path;
        }
    }
    return QString();
}

QStringList idsIn(const QString &value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The name in the user's language (Name[de_AT], Name[de]); with none, in the program's
// own (Russian), which the question around it is in; then the plain Name.
QString nameOf(const QString &path)
{
    const QHash<QString, QString> entry = readGroup(path, QStringLiteral("Desktop Entry"));
    // The user's language is the system's: the default locale is the program's Russian.
    const QString locale = QLocale::system().name();
    for (const QString &key : { QStringLiteral("Name[%1]").arg(locale),
                                QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)),
                                QStringLiteral("Name[ru]"), QStringLiteral("Name") }) {
        const QString name = entry.value(key);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

} // namespace

QString schemeHandlerName(const QString &scheme)
{
    if (scheme.isEmpty())
        return QString();
    const QString type = QLatin1String("x-scheme-handler/") + scheme.toLower();
    const QStringList lists = mimeappsLists();
    QStringList removed;
    for (const QString &list : lists)
        removed += idsIn(readGroup(list, QStringLiteral("Removed Associations")).value(type));

    // The user's choice first, wherever it is written; then what is added to an
    // application's own claims; then those claims.
    QStringList candidates;
    for (const QString &list : lists)
        candidates += idsIn(readGroup(list, QStringLiteral("Default Applications")).value(type));
    QStringList claimed;
    for (const QString &list : lists)
        claimed += idsIn(readGroup(list, QStringLiteral("Added Associations")).value(type));
    for (const QString &dir : applicationDirs())
        claimed += idsIn(readGroup(QDir(dir).filePath(QStringLiteral("mimeinfo.cache")),
                                   QStringLiteral("MIME Cache"))
                             .value(type));
    for (const QString &id : std::as_const(claimed)) {
        if (!removed.contains(id))
            candidates << id;
    }
    for (const QString &id : std::as_const(candidates)) {
        const QString path = desktopFile(id);
        if (!path.isEmpty())
            return nameOf(path);
    }
    return QString();
}

} // namespace kelvane
