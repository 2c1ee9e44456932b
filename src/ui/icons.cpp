#include "ui/icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPair>

#include <optional>

namespace kelvane {
namespace {

const QString ownIconDir = QStringLiteral(":/icons/");

// What the program knows of its icons, kept with the application object.
class IconSet : public QObject
{
public:
    using QObject::QObject;

    // Whether the theme holds our set, once found out.
    std::optional<bool> themeHolds;
    // One icon per name for the run, so that every page window's toolbar shares its
    // drawn pixmaps instead of drawing the pictures again.
    QHash<QPair<QString, int>, QIcon> icons;
};

const QString iconSetName = QStringLiteral("kelvane-icons");

// The icons go with the application object, while the icon plugins are still loaded.
void dropIconSet()
{
    delete qApp->findChild<IconSet *>(iconSetName, Qt::FindDirectChildrenOnly);
}

IconSet &iconSet()
{
    auto *set = qApp->findChild<IconSet *>(iconSetName, Qt::FindDirectChildrenOnly);
    if (!set) {
        set = new IconSet(qApp);
        set->setObjectName(iconSetName);
        qAddPostRoutine(dropIconSet);
    }
    return *set;
}

// One set or the other, never a mix: a theme that lacks some of our names
// would put its pictures next to ours in one toolbar.
bool themeHoldsOurSet()
{
    IconSet &set = iconSet();
    if (!set.themeHolds) {
        set.themeHolds = [] {
            const QStringList names = QDir(ownIconDir).entryList(QDir::Files);
            if (names.isEmpty() || QIcon::themeName().isEmpty())
                return false;
            for (const QString &file : names) {
                if (!QIcon::hasThemeIcon(QFileInfo(file).completeBaseName()))
                    return false;
            }
            return true;
        }();
    }
    return *set.themeHolds;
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

// Finding out whether the theme holds our set reads the theme's folders, a good part
// of the frame's start-up; this engine puts it off until the icon is first drawn.
class ChosenIconEngine : public QIconEngine
{
public:
    ChosenIconEngine(const QString &name, QStyle::StandardPixmap fallback)
        : m_name(name), m_fallback(fallback)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        chosen().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return chosen().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return chosen().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return chosen().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return chosen().availableSizes(mode, state);
    }
    QString iconName() override { return chosen().name(); }
    bool isNull() override { return chosen().isNull(); }
    QIconEngine *clone() const override { return new ChosenIconEngine(*this); }

private:
    const QIcon &chosen()
    {
        if (!m_icon)
            m_icon = findIcon(m_name, m_fallback);
        return *m_icon;
    }

    QString m_name;
    QStyle::StandardPixmap m_fallback;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    QHash<QPair<QString, int>, QIcon> &icons = iconSet().icons;
    const QPair<QString, int> key(name, int(fallback));
    auto found = icons.constFind(key);
    if (found == icons.constEnd())
        found = icons.insert(key, QIcon(new ChosenIconEngine(name, fallback)));
    return *found;
}

void chooseIconSet()
{
    themeHoldsOurSet();
}

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/kelvane.svg"));
}

} // namespace kelvane
