/*
 * Keeps accepted downloads by id, so that a request whose id is still in progress inherits the
 * earlier one's folder and name without reaching a page. Other requests go to their WebPage, which
 * must answer before the signal returns. Receivers swap requests through followRestarts.
 */
#include "browser/downloadrouter.h"

#include "browser/browser.h"
#include "browser/webpage.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace kelvane {

DownloadRouter::DownloadRouter(QWebEngineProfile *profile) : QObject(profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadRouter::route);
}

void DownloadRouter::route(QWebEngineDownloadRequest *download)
{
    const quint32 id = download->id();
    if (const auto known = m_running.constFind(id); known != m_running.cend()) {
        const QPointer<QWebEngineDownloadRequest> previous = *known;
        m_running.erase(known);
        // An id whose earlier request is gone or no longer in progress falls through as a new
        // download.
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
    // An accepted request is in progress by now; one left unanswered or cancelled is not kept.
    if (download->state() != QWebEngineDownloadRequest::DownloadInProgress)
        return;
    m_running.insert(id, download);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, id, download] {
        // After a restart the id names the newer request, which the earlier one's end must not
        // remove.
        if (m_running.value(id) == download)
            m_running.remove(id);
    });
}

void DownloadRouter::followRestarts(QObject *receiver,
                                    std::function<QWebEngineDownloadRequest *()> current,
                                    std::function<void(QWebEngineDownloadRequest *)> follow)
{
    Browser *browser = Browser::instance();
    if (!browser)
        return;
    connect(browser->downloadRouter(), &DownloadRouter::restarted, receiver,
            [current = std::move(current), follow = std::move(follow)](
                    QWebEngineDownloadRequest *previous, QWebEngineDownloadRequest *now) {
                // follow must make current() return the new request, or the next restart, whose
                // previous is that one, is missed.
                if (previous == current())
                    follow(now);
            });
}

} // namespace kelvane
