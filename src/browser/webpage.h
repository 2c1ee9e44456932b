#pragma once

#include <QHash>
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
    void navigationRequested(const QUrl &url, bool isMainFrame);
    // A download this page started. The engine drops it unless a receiver
    // accepts or cancels it before the signal returns.
    void downloadRequested(QWebEngineDownloadRequest *download);
    // The page opened a window without the user's click; it was not opened.
    void popupBlocked(const QUrl &url);
    // A link the engine would hand to another program of the desktop; nothing was
    // handed over.
    void otherProgramRequested(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &text) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &text) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &text, const QString &value,
                          QString *result) override;

private:
    void answerNewWindow(QWebEngineNewWindowRequest &request);
    QUrl askingSite(const QUrl &securityOrigin) const;
    void answerLogins();
    void logIn(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost);

    NewWindowFactory m_newWindow;
    PageUser *m_user = nullptr;
    // Whether the page has shown a new address since its last navigation began: the
    // engine calls a server's redirect and a script's early move alike a redirect, and
    // only the script's comes after the page it leaves was shown.
    bool m_shownSinceStart = true;
};

// Where the engine's downloads go. Each is announced once, on the profile that every
// page shares, and passed on to the page that started it; a download from any
// other page is left unanswered, and the engine drops it.
//
// The engine restarts a download that broke off (the network, the server) up to five
// times, and announces each restart as a request of its own with the download's id
// (and the whole target path as its suggested name). A restart is never the page's to
// answer, nor asked about: it goes where the download went, and is announced here, so
// that what shows the download follows the new request; the one before hears no more.
class DownloadRouter : public QObject
{
    Q_OBJECT

public:
    // The one router, made with the profile.
    static DownloadRouter *instance();

Q_SIGNALS:
    void restarted(QWebEngineDownloadRequest *previous, QWebEngineDownloadRequest *download);

private:
    explicit DownloadRouter(QWebEngineProfile *profile);
    void route(QWebEngineDownloadRequest *download);

    // The downloads accepted, by id, until they end.
    QHash<quint32, QPointer<QWebEngineDownloadRequest>> m_running;
};

} // namespace kelvane
