#include "browser/webpage.h"

#include "browser/localfiles.h"
#include "core/address.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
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

// What a page opened from disk may fetch by itself is the profile's rule, set once.
void guardProfile()
{
    static const bool guarded = [] {
        guardLocalFiles(QWebEngineProfile::defaultProfile());
        return true;
    }();
    Q_UNUSED(guarded);
}

} // namespace

WebPage::WebPage(QObject *parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
    routeDownloads();
    guardProfile();
    // Only asked when createWindow gave no page.
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::openUnrelated);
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
    // Refused here, such a window is asked for again below, with its address.
    if (opensUnrelatedWindows(url()))
        return nullptr;
    return m_newWindow ? m_newWindow() : nullptr;
}

void WebPage::openUnrelated(QWebEngineNewWindowRequest &request)
{
    if (!opensUnrelatedWindows(url()) || !m_newWindow
        || !mayOpenUnrelated(request.requestedUrl(), request.isUserInitiated()))
        return;
    // Loaded like an address the user gives; the page that asked keeps a closed window.
    if (WebPage *page = m_newWindow()) {
        const QUrl target = request.requestedUrl();
        page->load(target.isEmpty() ? QUrl(QStringLiteral("about:blank")) : target);
    }
}

} // namespace kelvane
