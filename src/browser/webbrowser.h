#pragma once

#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineView;

namespace kelvane {
class WebPage;
}

// The browser control of a page window: a thin layer over Qt WebEngine with the five
// operations and the notifications of a navigation (BeforeNavigate2, NavigateComplete2,
// DownloadBegin, DownloadComplete), whether the page is loading, and the two requests the
// window itself answers (a download, the page's menu). It never calls its owner; it only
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
    // A navigation is about to start; topFrame is false for a frame inside the page.
    void BeforeNavigate2(const QString &url, bool topFrame);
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

private:
    // How the start of a navigation is heard of.
    enum class Heard {
        Asked, // from Navigate or the engine's question before it navigates
        Loading, // as an empty page begins to load, which the engine asks nothing before
    };
    // Every BeforeNavigate2 is sent from here.
    void reportStart(const QUrl &url, bool topFrame, Heard heard);
    // Runs a command of the view's, the empty page's report given up.
    void act(void (QWebEngineView::*command)());

    QWebEngineView *m_view = nullptr;
    kelvane::WebPage *m_page = nullptr;
    // The empty page whose start is reported already, until the engine starts it
    // or another command takes its place.
    QUrl m_reportedBlank;
};
