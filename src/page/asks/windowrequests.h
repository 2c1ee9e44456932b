#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace kelvane {

class PageQuestions;
class WebPage;

// What a page asks beyond itself: a window it opened without a click (blocked, with a
// notice that may open it), and a link for another program (asked about first).
class WindowRequests : public QObject
{
    Q_OBJECT

public:
    WindowRequests(WebPage *page, PageQuestions *questions, QObject *parent);

    // Opens an address in a new page window: what "Открыть" of a blocked window does.
    // Without it, the notice offers nothing to open.
    using WindowOpener = std::function<void(const QUrl &url)>;
    void setWindowOpener(WindowOpener opener) { m_openWindow = std::move(opener); }

private:
    void popupBlocked(const QUrl &url);
    void otherProgramRequested(const QUrl &url);
    void notice(const QString &title, const QString &site, const QString &text);

    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    WindowOpener m_openWindow;

    int m_popupNotice = 0;
    int m_popups = 0;
    int m_otherProgramQuestion = 0;
};

} // namespace kelvane
