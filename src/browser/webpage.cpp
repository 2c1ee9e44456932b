#include "browser/webpage.h"

#include "core/address.h"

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
    connect(this, &QWebEnginePage::urlChanged, this, [this] { m_shownSinceStart = true; });
}

WebPage::~WebPage() = default;

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // A frame's redirects cannot be told apart, and are all taken for a server's.
    const bool serverRedirect =
        type == NavigationTypeRedirect && (!isMainFrame || !m_shownSinceStart);
    if (isMainFrame)
        m_shownSinceStart = false;
    if (!serverRedirect)
        Q_EMIT navigationRequested(url, isMainFrame);
    // Only a file that would never open is refused.
    return !opensForever(url);
}

QWebEnginePage *WebPage::createWindow(WebWindowType)
{
    return m_newWindow ? m_newWindow() : nullptr;
}

} // namespace kelvane
