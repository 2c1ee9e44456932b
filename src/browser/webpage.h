#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QAuthenticator;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace kelvane {

class PageUser;

// The page a browser shows: where the engine's questions come in. Each is
// answered at once or turned into a signal; the page never shows a widget.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit WebPage(QObject *parent = nullptr);
    ~WebPage() override;

    // Asked for the page that a link or script opening a new window goes to;
    // without one, such requests are dropped.
    using NewWindowFactory = std::function<WebPage *()>;
    void setNewWindowFactory(NewWindowFactory factory) { m_newWindow = std::move(factory); }

    // Who answers the page's dialogs and the servers' login questions; without one,
    // each is cancelled (a leave question lets the page go) and nothing is shown.
    void setUser(PageUser *user) { m_user = user; }

Q_SIGNALS:
    // Any frame is about to navigate; sent from inside the engine's call. A server's
    // redirect is part of the navigation it answers and is not sent.
    void navigationStarting(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // A download this page started. The engine drops it unless a receiver
    // accepts or cancels it before the signal returns.
    void downloadRequested(QWebEngineDownloadRequest *download);
    // The page opened a window without the user's click; it was not opened.
    void popupBlocked(const QUrl &url);
    // A link the engine would hand to another program of the desktop; nothing was
    // handed over.
    void otherProgramRequested(const QUrl &url);
    // The page shows a new document: a main-frame load has committed one, at its first
    // address change or, for a reload, as it ends. An address change outside a load
    // stays in the document.
    void newDocument();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &text) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &text) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &text, const QString &value,
                          QString *result) override;

private:
    void answerNewWindow(QWebEngineNewWindowRequest &request);
    // Takes the window the request opens, with the opener's handle on it.
    void openWindow(QWebEngineNewWindowRequest &request);
    QUrl askingSite(const QUrl &securityOrigin) const;
    void answerLogins();
    void logIn(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost);

    NewWindowFactory m_newWindow;
    PageUser *m_user = nullptr;
    // Whether the page has shown a new address since its last navigation began: the
    // engine calls a server's redirect and a script's early move alike a redirect, and
    // only the script's comes after the page it leaves was shown.
    bool m_shownSinceStart = true;
    // Between loadStarted and loadFinished, and whether the load has committed a document.
    bool m_loading = false;
    bool m_committed = false;
};

} // namespace kelvane
