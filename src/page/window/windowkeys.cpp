#include "page/window/windowkeys.h"

#include "ui/handlers.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <utility>

namespace kelvane {

WindowKeys::WindowKeys(QWidget *window, const QList<QWidget *> &escapeOwners,
                       const Commands &commands, std::function<bool()> escapeApplies)
    : QObject(window), m_escapeApplies(std::move(escapeApplies))
{
    add(window, { Qt::Key_F5, Qt::CTRL | Qt::Key_R }, commands.refresh);
    add(window, { Qt::ALT | Qt::Key_Left }, commands.back);
    add(window, { Qt::ALT | Qt::Key_Right }, commands.forward);
    add(window, { Qt::CTRL | Qt::Key_L, Qt::Key_F6, Qt::ALT | Qt::Key_D }, commands.selectAddress);
    add(window, { Qt::Key_F11 }, commands.toggleFullScreen);
    for (QWidget *owner : escapeOwners)
        m_escape << add(owner, { Qt::Key_Escape }, commands.escape);
    add(window, { Qt::CTRL | Qt::Key_F5, Qt::CTRL | Qt::SHIFT | Qt::Key_R },
        commands.refreshPastCache);
    add(window, { Qt::CTRL | Qt::Key_F }, commands.find);
    add(window, { Qt::Key_F3 }, commands.findNext);
    add(window, { Qt::SHIFT | Qt::Key_F3 }, commands.findPrevious);
    // The keypad's keys come here too: Qt matches them without the keypad. The main
    // keyboard's "+" is Shift and "=" on most layouts, and arrives with its Shift.
    add(window,
        { Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal, Qt::CTRL | Qt::SHIFT | Qt::Key_Plus,
          Qt::CTRL | Qt::SHIFT | Qt::Key_Equal },
        commands.zoomIn);
    add(window, { Qt::CTRL | Qt::Key_Minus }, commands.zoomOut);
    add(window, { Qt::CTRL | Qt::Key_0 }, commands.zoomReset);
    add(window, { Qt::CTRL | Qt::Key_P }, commands.print);
    updateEscape();
}

QShortcut *WindowKeys::add(QWidget *owner, const QList<QKeySequence> &keys, const Command &command)
{
    if (!command)
        return nullptr;
    auto *shortcut = new QShortcut(owner);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, ignoreFailures(command));
    return shortcut;
}

void WindowKeys::updateEscape()
{
    const bool applies = m_escapeApplies && m_escapeApplies();
    for (QShortcut *shortcut : std::as_const(m_escape)) {
        if (shortcut)
            shortcut->setEnabled(applies);
    }
}

} // namespace kelvane
