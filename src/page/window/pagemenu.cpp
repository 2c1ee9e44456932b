#include "page/window/pagemenu.h"

#include "browser/localfiles.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"

#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

namespace kelvane {

namespace {

// The engine's entries that do nothing here: there are no tabs (its "new window" entry,
// which reaches a new page window, stays), and no developer tools to inspect with.
constexpr QWebEnginePage::WebAction unfitting[] = {
    QWebEnginePage::OpenLinkInNewTab,
    QWebEnginePage::OpenLinkInNewBackgroundTab,
    QWebEnginePage::InspectElement,
};

// The engine shows a page's source in a new window, which a page from disk may not open
// with that address: the entry would do nothing there.
bool showsSource(const QUrl &page)
{
    return !opensUnrelatedWindows(page)
        || mayOpenUnrelated(QUrl(QStringLiteral("view-source:") + page.toString()));
}

// The menu of the page itself, not of a link, a picture or a sound in it, a field or a
// selection.
bool isAboutThePage(const QWebEngineContextMenuRequest &request)
{
    return request.linkUrl().isEmpty() && request.linkText().isEmpty()
        && !request.mediaUrl().isValid()
        && request.mediaType() == QWebEngineContextMenuRequest::MediaTypeNone
        && !request.isContentEditable() && request.selectedText().isEmpty();
}

} // namespace

PageMenu::PageMenu(TWebBrowser *browser, Commands commands, QObject *parent)
    : QObject(parent), m_browser(browser), m_commands(std::move(commands))
{
    connect(m_browser, &TWebBrowser::contextMenuRequested, this, &PageMenu::show);
}

QMenu *PageMenu::createMenu(const QWebEngineContextMenuRequest &request)
{
    // The engine's menu for what was clicked, its entries the page's own actions; it goes
    // when it closes.
    QMenu *menu = m_browser->view()->createStandardContextMenu();
    menu->setSeparatorsCollapsible(true);
    connect(menu, &QMenu::triggered, this, [this] {
        if (m_commands.chosen)
            m_commands.chosen();
    });
    WebPage *page = m_browser->page();
    for (const QWebEnginePage::WebAction action : unfitting)
        menu->removeAction(page->action(action));
    if (!showsSource(page->url()))
        menu->removeAction(page->action(QWebEnginePage::ViewSource));
    // The link's own entries follow the page's without a line between them.
    const QList<QAction *> entries = menu->actions();
    const qsizetype link = entries.indexOf(page->action(QWebEnginePage::OpenLinkInNewWindow));
    if (link > 0 && !entries[link - 1]->isSeparator())
        menu->insertSeparator(entries[link]);

    if (isAboutThePage(request)) {
        // The commands open their dialogs once the menu has gone.
        const auto later = [this](const std::function<void()> &command) {
            return [this, command] {
                if (command)
                    QMetaObject::invokeMethod(this, command, Qt::QueuedConnection);
            };
        };
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Печать...")), &QAction::triggered, this,
                later(m_commands.print));
        connect(menu->addAction(QStringLiteral("Сохранить как PDF...")), &QAction::triggered, this,
                later(m_commands.saveAsPdf));
    }
    return menu;
}

void PageMenu::show(const QPoint &position)
{
    QWebEngineView *view = m_browser->view();
    const QWebEngineContextMenuRequest *request = view->lastContextMenuRequest();
    if (!request)
        return;
    QMenu *menu = createMenu(*request);
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(view->mapToGlobal(position));
}

} // namespace kelvane
