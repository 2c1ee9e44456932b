/*
 * Turns the end of a page's rendering process into a question on the page, offering to load it
 * again. A termination signal picks the reason text, and the notice is then either rewritten or
 * newly offered. Its number stays in m_notice, where 0 means none is open, until the answer
 * arrives. A load that starts meanwhile, whoever started it, cancels the notice.
 */
#include "page/asks/crashnotice.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "page/asks/pagequestions.h"

#include <QWebEngineLoadingInfo>

namespace kelvane {

CrashNotice::CrashNotice(TWebBrowser *browser, PageQuestions *questions, QObject *parent)
    : QObject(parent), m_browser(browser), m_page(browser->page()), m_questions(questions)
{
    WebPage *page = browser->page();
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &CrashNotice::renderProcessTerminated);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // The page is coming back: the news of its crash is old.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && m_notice && m_questions)
            m_questions->cancel(m_notice);
    });
}

void CrashNotice::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                          int exitCode)
{
    // A normal end is no news: neither the signal nor the notice follows.
    if (status == QWebEnginePage::NormalTerminationStatus || !m_questions)
        return;
    Q_EMIT pageCrashed();
    QString reason;
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        reason = QStringLiteral("Процесс, показывавший страницу, аварийно завершился (сбой).");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        reason = QStringLiteral("Процесс, показывавший страницу, был остановлен извне — "
                                "например, системой, когда не хватило памяти.");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        // Only this reason carries the exit code: 5 gives "(код 5)".
        reason = QStringLiteral("Процесс, показывавший страницу, завершился с ошибкой (код %1).")
                     .arg(exitCode);
        break;
    default:
        // What the engine cannot name is, among others, running out of memory.
        reason = QStringLiteral("Процесс, показывавший страницу, завершился — возможно, ему не "
                                "хватило памяти.");
        break;
    }
    const QString text = reason + QStringLiteral("\n«Обновить» загрузит страницу снова.");
    // A second crash before the answer rewrites the open notice rather than adding another; if the
    // text cannot be set, a new one is offered below.
    if (m_notice && m_questions->setText(m_notice, text))
        return;
    Question question;
    question.kind = QStringLiteral("crash");
    question.title = QStringLiteral("Страница завершилась с ошибкой");
    question.site = m_page ? shownAddress(addressFromUrl(m_page->url())) : QString();
    question.text = text;
    // The order matters: the answer's button 0 is "Обновить".
    question.buttons = { QStringLiteral("Обновить"), QStringLiteral("Закрыть") };
    // The answer may come after this object is gone, hence the guarded pointer.
    QPointer<CrashNotice> self(this);
    m_notice = m_questions->offer(question, [self](const Answer &answer) {
        if (!self)
            return;
        // Cleared before Refresh(), so that the load it starts does not cancel a notice already
        // answered.
        self->m_notice = 0;
        if (!answer.closed && answer.button == 0 && self->m_browser)
            self->m_browser->Refresh();
    });
}

} // namespace kelvane
