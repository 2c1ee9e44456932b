#pragma once

#include <QWebEnginePage>

#include <functional>

class QAuthenticator;
class QWebEngineDownloadRequest;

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
    // Any frame is about to navigate; sent from inside the engine's call.
    void navigationRequested(const QUrl &url, bool isMainFrame);
    // A download this page started. The engine drops it unless a receiver
    // accepts or cancels it before the signal returns.
    void downloadRequested(QWebEngineDownloadRequest *download);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &text) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &text) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &text, const QString &value,
                          QString *result) override;

private:
    QUrl askingSite(const QUrl &securityOrigin) const;
    void answerLogins();
    void logIn(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost);

    NewWindowFactory m_newWindow;
    PageUser *m_user = nullptr;
};

} // namespace kelvane
