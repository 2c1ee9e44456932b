#pragma once

#include "core/downloadgate.h"
#include "core/useractivation.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEngineDownloadRequest;
class QWidget;
class TWebBrowser;

namespace kelvane {

class DownloadsWindow;
class HeldDownload;
class PageQuestions;

// The downloads the page of one page window starts: the page may start one, and more
// only once the user allows it (DownloadGate); each is saved where the user says, and
// shown in the downloads window. One the user did not ask for by their own act in this
// window (UserActivation) opens no dialog and takes no keyboard: it is held, and waits in a
// notice here until the user saves it (the dialog then opens, at the user's word) or
// refuses it; the gate drops what the page starts by itself meanwhile.
class PageDownloads : public QObject
{
public:
    // downloads: where downloads are shown, asked for at the first one.
    PageDownloads(TWebBrowser *browser, PageQuestions *questions,
                  std::function<DownloadsWindow *()> downloads, QWidget *window);

    // The page's request: accepted or cancelled before this returns.
    void requested(QWebEngineDownloadRequest *download);
    // The user sends the page elsewhere: its next download is a first one again, and what
    // it loads is the user's.
    void userNavigates();
    // The user loads the page again, or stops it.
    void userReloads() { m_activation.userLoads(); }
    void userStops() { m_activation.stopped(); }
    // A mouse button or a key pressed in the page, or a command of its menu chosen.
    void userActs() { m_activation.input(m_clock.elapsed()); }

private:
    bool maySeveral();
    void hold(QWebEngineDownloadRequest *download);
    void answered(HeldDownload *held, bool save);

    TWebBrowser *m_browser = nullptr;
    QPointer<PageQuestions> m_questions;
    std::function<DownloadsWindow *()> m_downloads;
    QWidget *m_window = nullptr;
    DownloadGate m_gate;
    UserActivation m_activation;
    QElapsedTimer m_clock;
    // The download that waits for the user, and its notice.
    QPointer<HeldDownload> m_held;
    int m_notice = 0;
};

} // namespace kelvane
