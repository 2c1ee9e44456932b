#include "browser/webpage.h"

#include "browser/browser.h"
#include "browser/localfiles.h"
#include "browser/pageuser.h"
#include "core/address.h"
#include "core/localaccess.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace kelvane {

namespace {

// The schemes the engine loads itself; a link to any other goes to another program.
bool loadsItself(const QWebEngineProfile *profile, const QString &scheme)
{
    static const QStringList own {
        QStringLiteral("about"),
        QStringLiteral("blob"),
        QStringLiteral("chrome"),
        QStringLiteral("chrome-error"),
        QStringLiteral("chrome-extension"),
        QStringLiteral("chrome-guest"),
        QStringLiteral("chrome-untrusted"),
        QStringLiteral("data"),
        QStringLiteral("devtools"),
        QStringLiteral("file"),
        QStringLiteral("filesystem"),
        QStringLiteral("http"),
        QStringLiteral("https"),
        QStringLiteral("javascript"),
        QStringLiteral("qrc"),
        QStringLiteral("view-source"),
        QStringLiteral("ws"),
        QStringLiteral("wss"),
    };
    return own.contains(scheme, Qt::CaseInsensitive)
        || !QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty()
        || profile->urlSchemeHandler(scheme.toLatin1());
}

} // namespace

namespace {

QWebEngineProfile *sharedProfile()
{
    // Without it the engine would give the page its default profile, off the record.
    QWebEngineProfile *profile = browserProfile();
    if (!profile)
        qFatal("a page is made before the program's Browser, or after it");
    return profile;
}

} // namespace

WebPage::WebPage(QObject *parent) : QWebEnginePage(sharedProfile(), parent)
{
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_committed = false;
    });
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        m_shownSinceStart = true;
        if (m_loading) {
            m_committed = true;
            Q_EMIT newDocument();
        }
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
        if (m_loading && !m_committed)
            Q_EMIT newDocument();
        m_loading = false;
    });
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::answerNewWindow);
    answerLogins();
}

WebPage::~WebPage() = default;

bool WebPage::acceptNavigationRequest(const QUrl &asked, NavigationType type, bool isMainFrame)
{
    // A local page in a frame has an address of its own (see framedLocalUrl); the window
    // names the file as the user knows it.
    const QUrl url = plainLocalUrl(asked);
    // Accepted, the engine would hand such a link to the desktop at once; the user is
    // asked first. The engine asks here only after a click.
    if (!url.scheme().isEmpty() && !loadsItself(profile(), url.scheme())) {
        Q_EMIT otherProgramRequested(url);
        return false;
    }
    // A frame's redirects cannot be told apart, and are all taken for a server's.
    const bool serverRedirect =
        type == NavigationTypeRedirect && (!isMainFrame || !m_shownSinceStart);
    if (isMainFrame)
        m_shownSinceStart = false;
    if (!serverRedirect)
        Q_EMIT navigationStarting(url, type, isMainFrame);
    // Only a file that would never open is refused.
    return !opensForever(url);
}

QWebEnginePage *WebPage::createWindow(WebWindowType)
{
    // Answering here would open every window a script asks for; newWindowRequested, which
    // the engine raises only when this returns none, says whether the user clicked.
    return nullptr;
}

void WebPage::answerNewWindow(QWebEngineNewWindowRequest &request)
{
    if (!request.isUserInitiated()) {
        Q_EMIT popupBlocked(request.requestedUrl());
        return;
    }
    // A page from disk gets no handle on the windows it opens: the window loads the
    // address as one the user gives, and the page keeps a closed window.
    const bool unrelated = opensUnrelatedWindows(url());
    if (unrelated && !mayOpenUnrelated(request.requestedUrl()))
        return;
    WebPage *page = m_newWindow ? m_newWindow() : nullptr;
    if (!page)
        return;
    if (unrelated) {
        const QUrl target = request.requestedUrl();
        page->load(target.isEmpty() ? QUrl(QStringLiteral("about:blank")) : target);
    } else {
        page->openWindow(request);
    }
}

void WebPage::openWindow(QWebEngineNewWindowRequest &request)
{
    // The engine (Qt WebEngine 6.4.2, Chromium 102) makes no web preferences for a window
    // that a script opens until the window navigates. A document the opener writes into it
    // is drawn without them, and at its first text or image the engine reads them through
    // a null pointer as it records the page's colour scheme
    // (content::WebContentsImpl::DidInferColorScheme): the whole program ends. A page's
    // settings keep the preferences of the first document the page started itself, and give
    // them to the one they are applied to next. So this page starts first (about 1 ms, in a
    // renderer already running), and its settings are applied once the window is its own,
    // on a zero timer, well before the window draws. A new page's settings have that apply
    // waiting already; removing an attribute this program never sets on a page asks again,
    // for a page made earlier too.
    triggerAction(NoWebAction);
    request.openIn(this);
    settings()->resetAttribute(QWebEngineSettings::AutoLoadImages);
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
