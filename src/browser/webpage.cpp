#include "browser/webpage.h"

#include "core/address.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace kelvane {

DownloadRouter *DownloadRouter::instance()
{
    // A child of the profile, which goes at the very end, after every page and download.
    static QPointer<DownloadRouter> router;
    if (!router)
        router = new DownloadRouter(QWebEngineProfile::defaultProfile());
    return router;
}

DownloadRouter::DownloadRouter(QObject *parent) : QObject(parent)
{
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
            &DownloadRouter::route);
}

void DownloadRouter::route(QWebEngineDownloadRequest *download)
{
    const quint32 id = download->id();
    if (const auto known = m_running.constFind(id); known != m_running.cend()) {
        const QPointer<QWebEngineDownloadRequest> previous = *known;
        m_running.erase(known);
        if (previous && previous->state() == QWebEngineDownloadRequest::DownloadInProgress) {
            download->setDownloadDirectory(previous->downloadDirectory());
            download->setDownloadFileName(previous->downloadFileName());
            download->accept();
            m_running.insert(id, download);
            Q_EMIT restarted(previous, download);
            return;
        }
    }
    if (auto *page = qobject_cast<WebPage *>(download->page()))
        Q_EMIT page->downloadRequested(download);
    if (download->state() != QWebEngineDownloadRequest::DownloadInProgress)
        return;
    m_running.insert(id, download);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, id, download] {
        if (m_running.value(id) == download)
            m_running.remove(id);
    });
}

WebPage::WebPage(QObject *parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
    DownloadRouter::instance();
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

} // namespace kelvane
