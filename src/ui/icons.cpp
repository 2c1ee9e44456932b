#include "ui/icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPair>

namespace kelvane {
namespace {

const QString ownIconDir = QStringLiteral(":/icons/");

// One set or the other, never a mix: a theme that lacks some of our names
// would put its pictures next to ours in one toolbar.
bool themeHoldsOurSet()
{
    static const bool holds = [] {
        const QStringList names = QDir(ownIconDir).entryList(QDir::Files);
        if (names.isEmpty() || QIcon::themeName().isEmpty())
            return false;
        for (const QString &file : names) {
            if (!QIcon::hasThemeIcon(QFileInfo(file).completeBaseName()))
                return false;
        }
        return true;
    }();
    return holds;
}

} // namespace

namespace {

QIcon findIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    const QString own = ownIconDir + name + QLatin1String(".svg");
    if (!QFileInfo::exists(own))
        return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
    if (themeHoldsOurSet())
        return QIcon::fromTheme(name);
    return QIcon(own);
}

} // namespace

QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    // One icon per name for the run, so that every page window's toolbar shares
    // its drawn pixmaps instead of drawing the pictures again.
    // They go with the application object, while the icon plugins are still loaded.
    static QHash<QPair<QString, int>, QIcon> *icons = nullptr;
    if (!icons) {
        icons = new QHash<QPair<QString, int>, QIcon>;
        qAddPostRoutine([] {
            delete icons;
            icons = nullptr;
        });
    }
    const QPair<QString, int> key(name, int(fallback));
    auto found = icons->constFind(key);
    if (found == icons->constEnd())
        found = icons->insert(key, findIcon(name, fallback));
    return *found;
}

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/kelvane.svg"));
}

} // namespace kelvane
