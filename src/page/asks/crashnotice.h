#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

class TWebBrowser;

namespace kelvane {

class PageQuestions;
class WebPage;

// The news that the process showing the page has ended, and why, with "Обновить" to load
// it again; it goes once the page loads anew.
class CrashNotice : public QObject
{
    Q_OBJECT

public:
    CrashNotice(TWebBrowser *browser, PageQuestions *questions, QObject *parent);

Q_SIGNALS:
    // The page has crashed and the notice is about to show.
    void pageCrashed();

private:
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                 int exitCode);

    QPointer<TWebBrowser> m_browser;
    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    int m_notice = 0;
};

} // namespace kelvane
