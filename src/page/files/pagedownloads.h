#pragma once

#include "core/downloadgate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEngineDownloadRequest;
class QWidget;
class TWebBrowser;

namespace kelvane {

class DownloadsWindow;
class PageQuestions;

// The downloads the page of one page window starts: the page may start one, and more
// only once the user allows it (DownloadGate); each is saved where the user says, and
// shown in the downloads window.
class PageDownloads : public QObject
{
public:
    // downloads: where accepted downloads are shown, asked for at the first one.
    PageDownloads(TWebBrowser *browser, PageQuestions *questions,
                  std::function<DownloadsWindow *()> downloads, QWidget *window);

    // The page's request: accepted or cancelled before this returns.
    void requested(QWebEngineDownloadRequest *download);
    // The user sends the page elsewhere: its next download is a first one again.
    void userNavigates() { m_gate.reset(); }

private:
    bool maySeveral();

    TWebBrowser *m_browser = nullptr;
    QPointer<PageQuestions> m_questions;
    std::function<DownloadsWindow *()> m_downloads;
    QWidget *m_window = nullptr;
    DownloadGate m_gate;
    QElapsedTimer m_clock;
};

} // namespace kelvane
