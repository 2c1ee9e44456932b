#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace kelvane {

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
    // A child of the profile, made with it (Browser::downloadRouter).
    explicit DownloadRouter(QWebEngineProfile *profile);

    // Calls follow with the new request, for as long as receiver lives, whenever the engine
    // restarts the download that current() names then. Nothing without the program's Browser.
    static void followRestarts(QObject *receiver,
                               std::function<QWebEngineDownloadRequest *()> current,
                               std::function<void(QWebEngineDownloadRequest *)> follow);

Q_SIGNALS:
    void restarted(QWebEngineDownloadRequest *previous, QWebEngineDownloadRequest *download);

private:
    void route(QWebEngineDownloadRequest *download);

    // The downloads accepted, by id, until they end.
    QHash<quint32, QPointer<QWebEngineDownloadRequest>> m_running;
};

} // namespace kelvane
