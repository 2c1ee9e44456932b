#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QKeySequence;
class QShortcut;
class QWidget;

namespace kelvane {

// The keys of one page window, each bound to one of the window's commands. They act
// from anywhere inside the window; the page has each key first (PageKeys).
class WindowKeys : public QObject
{
public:
    using Command = std::function<void()>;
    struct Commands
    {
        Command refresh;
        Command back;
        Command forward;
        Command selectAddress;
        Command toggleFullScreen;
        // Escape: leaves full screen, else stops the load.
        Command escape;
        // Those of a page, none without the engine.
        Command refreshPastCache;
        Command find;
        Command findNext;
        Command findPrevious;
        Command zoomIn;
        Command zoomOut;
        Command zoomReset;
        Command print;
    };

    // Escape is a key of escapeOwners only (the page and the address box: the find bar
    // and the questions have Escape of their own), and acts only while escapeApplies,
    // leaving the key alone otherwise.
    WindowKeys(QWidget *window, const QList<QWidget *> &escapeOwners, const Commands &commands,
               std::function<bool()> escapeApplies);

    // What escapeApplies says has changed.
    void updateEscape();

private:
    QShortcut *add(QWidget *owner, const QList<QKeySequence> &keys, const Command &command);

    QList<QShortcut *> m_escape;
    std::function<bool()> m_escapeApplies;
};

} // namespace kelvane
