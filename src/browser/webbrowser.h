#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>
#include <optional>

class QWebEngineDownloadRequest;
class QWebEngineView;

namespace kelvane {
class WebPage;
}

// The browser control of a page window: a thin layer over Qt WebEngine with the five
// operations and the notifications of a navigation (BeforeNavigate2, documentShown,
// NavigateComplete2, DownloadBegin, DownloadComplete), whether the page is loading, the
// link under the pointer, and the two requests the window itself answers (a download,
// the page's menu). It never calls its owner; it only
// emits signals. What a page asks beyond that (its keys, zoom, find, printing, dialogs,
// permissions) is answered by the page window's parts, each attached to page() and
// view() itself.
class TWebBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // Navigate throws kelvane::Failure for an address the engine cannot take;
    // the others do nothing when there is nothing to do.
    void Navigate(const QString &address);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();

    // Both null when Chromium may not start in this process (Browser::mayStart()).
    QWebEngineView *view() const { return m_view; }
    kelvane::WebPage *page() const { return m_page; }

    // Between DownloadBegin and DownloadComplete: the page is loading.
    bool loading() const;

    // Asked for the browser that a link or script opening a new window goes to;
    // without one, such requests are dropped.
    using NewWindowFactory = std::function<TWebBrowser *()>;
    void setNewWindowFactory(NewWindowFactory factory);

Q_SIGNALS:
    // A navigation is about to start; topFrame is false for a frame inside the page. byUser
    // is false for one the page starts by itself (a script, a refresh, a timer, a form it
    // sends, the first address of a window it opened): the user's own are an address given,
    // a command, and a click on a link to that very address.
    void BeforeNavigate2(const QString &url, bool topFrame, bool byUser = true);
    // The page shows a new document, from this address: a load of the page has committed
    // it. Sent before the load's NavigateComplete2.
    void documentShown(const QString &url);
    // The page's navigation has ended, with the address of what the page shows now:
    // the old page's when nothing new was shown (a download, an empty answer, a
    // refusal, a stop), the last one's after a server's redirect. Sent before
    // DownloadComplete.
    void NavigateComplete2(const QString &url);
    void DownloadBegin();
    void DownloadComplete();
    // loading() has changed.
    void loadingChanged();
    // A download the page started: accept or cancel it before returning, or the
    // engine drops it.
    void downloadRequested(QWebEngineDownloadRequest *download);
    // The user asked for the page's menu (a right click, the menu key) at this point of the
    // view; what it is about is the view's lastContextMenuRequest(). No menu is shown unless
    // a receiver shows one.
    void contextMenuRequested(const QPoint &position);
    // The pointer is over a link to this address; empty once it has left the link.
    void linkHovered(const QString &url);
    // The user pressed a mouse button in the page, or a key other than Escape while the page
    // holds the keyboard, its window active: what browsers count as the user's activation
    // of a page (a move of the mouse or its wheel does not count).
    void pagePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How the start of a navigation is heard of.
    enum class Heard {
        Asked, // from Navigate or the engine's question before it navigates
        Loading, // as an empty page begins to load, which the engine asks nothing before
    };
    // Every BeforeNavigate2 is sent from here.
    void reportStart(const QUrl &url, bool topFrame, Heard heard, bool byUser);
    // Whether the user started this navigation, which the engine asks about.
    bool startedByUser(const QUrl &url, QWebEnginePage::NavigationType type, bool topFrame);
    // Runs a command of the view's, the empty page's report given up; the navigation it
    // starts, if any, is of that kind.
    void act(void (QWebEngineView::*command)(),
             std::optional<QWebEnginePage::NavigationType> starts = std::nullopt);
    // The page's address has changed: the document it shows, when a load has committed one.
    void urlChanged();
    // The clicks are seen on the view's surface, which the engine makes anew for a new
    // render process.
    void followSurface();

    QWebEngineView *m_view = nullptr;
    kelvane::WebPage *m_page = nullptr;
    // The empty page whose start is reported already, until the engine starts it
    // or another command takes its place.
    QUrl m_reportedBlank;
    // The kind of navigation the user's last command starts, until the page's next one.
    std::optional<QWebEnginePage::NavigationType> m_commanded;
    // The link under the pointer, and the one it was on when the user last clicked, until
    // the navigation to it starts.
    QUrl m_hovered;
    QUrl m_clicked;
    QPointer<QWidget> m_surface;
};
