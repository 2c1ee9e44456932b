#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QPoint;
class QWebEngineContextMenuRequest;
class TWebBrowser;

namespace kelvane {

// The right-click menu of a page, made to fit this program: the engine's entries in
// Russian, those for what this program lacks left out, and its own print commands.
class PageMenu : public QObject
{
    Q_OBJECT

public:
    struct Commands
    {
        std::function<void()> print;
        std::function<void()> saveAsPdf;
        // The user chose an entry: what it starts (a link saved, the page saved) is theirs.
        std::function<void()> chosen;
    };

    PageMenu(TWebBrowser *browser, Commands commands, QObject *parent);

private:
    void show(const QPoint &position);
    // The menu for what the request is about, not yet shown; it deletes itself once closed.
    QMenu *createMenu(const QWebEngineContextMenuRequest &request);

    TWebBrowser *m_browser = nullptr;
    Commands m_commands;
};

} // namespace kelvane
