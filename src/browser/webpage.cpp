#include "browser/webpage.h"

#include "browser/pageuser.h"
#include "core/address.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace kelvane {
namespace {

// Every page is on the default profile, which announces each download once:
// the page that started it passes it on. Every page of the program is one of
// these; a download from any other is left unanswered, and the engine drops it.
void routeDownloads()
{
    static const bool connected = [] {
        QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                         [](QWebEngineDownloadRequest *download) {
                             if (auto *page = qobject_cast<WebPage *>(download->page()))
                                 Q_EMIT page->downloadRequested(download);
                         });
        return true;
    }();
    Q_UNUSED(connected);
}

} // namespace

WebPage::WebPage(QObject *parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
    routeDownloads();
    answerLogins();
}

WebPage::~WebPage() = default;

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    // Frames inside a page are reported like the page itself; only a file that
    // would never open is refused.
    Q_EMIT navigationRequested(url, isMainFrame);
    return !opensForever(url);
}

QWebEnginePage *WebPage::createWindow(WebWindowType)
{
    return m_newWindow ? m_newWindow() : nullptr;
}

void WebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &text)
{
    if (m_user)
        m_user->alert(askingSite(securityOrigin), text);
}

bool WebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &text)
{
    // The engine asks whether to leave a page with an onbeforeunload handler as a confirm
    // with this text of its own (a page's confirm of the same words is taken for it, which
    // changes nothing but the wording). With nobody to ask, the page is left: a page must
    // not hold up a navigation that nobody can allow.
    static const QString leaveText = QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
    if (text == leaveText)
        return !m_user || m_user->leave(askingSite(securityOrigin));
    return m_user && m_user->confirm(askingSite(securityOrigin), text);
}

bool WebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &text,
                               const QString &value, QString *result)
{
    const std::optional<QString> typed =
        m_user ? m_user->prompt(askingSite(securityOrigin), text, value) : std::nullopt;
    if (!typed)
        return false;
    *result = *typed;
    return true;
}

QUrl WebPage::askingSite(const QUrl &securityOrigin) const
{
    // A local page's origin is "file:///" for every file, and an opaque one (a sandboxed
    // frame, a data: page) comes empty: the page's own address says more.
    if (securityOrigin.isEmpty() || securityOrigin.isLocalFile())
        return url();
    return securityOrigin;
}

void WebPage::answerLogins()
{
    // Unanswered, the engine would send an empty user name and password.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *authenticator) {
                logIn(url, authenticator, QString());
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost) {
                logIn(url, authenticator, proxyHost);
            });
}

void WebPage::logIn(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost)
{
    std::optional<PageUser::Login> login;
    if (m_user)
        login = m_user->logIn(url, authenticator->realm(), proxyHost);
    if (!login) {
        // A null authenticator is how the engine is told the login was cancelled.
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(login->user);
    authenticator->setPassword(login->password);
}

} // namespace kelvane
