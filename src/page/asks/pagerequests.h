#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

#include <functional>

class QWebEngineFullScreenRequest;
class TWebBrowser;

namespace kelvane {

class PageQuestions;
class WebPage;

// What the page of one page window asks of the engine beyond loading: windows, other
// programs, a certificate, permissions, full screen, and the news that it has crashed.
// Each gets an answer we chose, shown in that window's questions.
class PageRequests : public QObject
{
    Q_OBJECT

public:
    PageRequests(TWebBrowser *browser, PageQuestions *questions, QObject *parent);
    ~PageRequests() override;

    // Opens an address in a new page window: what "Открыть" of a blocked window does.
    // Without it, the notice offers nothing to open.
    using WindowOpener = std::function<void(const QUrl &url)>;
    void setWindowOpener(WindowOpener opener) { m_openWindow = std::move(opener); }

private:
    class FullScreen;
    struct Permission
    {
        QUrl origin;
        QWebEnginePage::Feature feature;
        int question = 0;
        int waiting = 0; // requests the engine has made that the answer goes to
    };

    void popupBlocked(const QUrl &url);
    void otherProgramRequested(const QUrl &url);
    void certificateError(const QWebEngineCertificateError &error);
    void permissionRequested(const QUrl &origin, QWebEnginePage::Feature feature);
    void permissionCanceled(const QUrl &origin, QWebEnginePage::Feature feature);
    void answerPermission(const QUrl &origin, QWebEnginePage::Feature feature, bool allowed);
    void fullScreenRequested(QWebEngineFullScreenRequest request);
    void leaveFullScreen();
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                 int exitCode);
    void mainFrameNavigates(const QUrl &url);
    void notice(const QString &title, const QString &site, const QString &text);

    QPointer<TWebBrowser> m_browser;
    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    WindowOpener m_openWindow;

    int m_popupNotice = 0;
    int m_popups = 0;
    int m_otherProgramQuestion = 0;
    QHash<int, QUrl> m_certificateQuestions; // question -> the address it stopped
    QUrl m_mainFrameUrl; // the address the main frame last set out for
    QList<Permission> m_permissions;
    int m_crashNotice = 0;
    FullScreen *m_fullScreen = nullptr;
};

} // namespace kelvane
