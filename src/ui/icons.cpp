#include "icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

static int registerResources()
{
    Q_INIT_RESOURCE(kelvane);
    return 0;
}

// The pictures live in a static library: nothing else would pull them in. Once is enough.
static void initResources()
{
    static const int once = registerResources();
    Q_UNUSED(once);
}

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

QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    initResources();
    const QString own = ownIconDir + name + QLatin1String(".svg");
    if (!QFileInfo::exists(own))
        return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
    if (themeHoldsOurSet())
        return QIcon::fromTheme(name);
    return QIcon(own);
}

QIcon applicationIcon()
{
    initResources();
    return QIcon(QStringLiteral(":/kelvane.svg"));
}

} // namespace kelvane
