#include "page/asks/certificatequestions.h"

#include "browser/certificatetext.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "page/asks/pagequestions.h"

#include <QDateTime>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

#include <memory>

namespace kelvane {

CertificateQuestions::CertificateQuestions(WebPage *page, PageQuestions *questions, QObject *parent)
    : QObject(parent), m_page(page), m_questions(questions)
{
    // The engine refuses what is not deferred before this returns.
    connect(page, &QWebEnginePage::certificateError, this, &CertificateQuestions::certificateError);
    connect(page, &QWebEnginePage::navigationRequested, this,
            [this](QWebEngineNavigationRequest &request) {
                if (request.isMainFrame())
                    mainFrameNavigates(request.url());
            });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        // A load stopped or replaced while its certificate was in question: the
        // engine has forgotten the question.
        for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
            if (it.value() == info.url() && m_questions) {
                m_questions->cancel(it.key());
                break;
            }
        }
    });
}

void CertificateQuestions::certificateError(const QWebEngineCertificateError &error)
{
    if (!m_questions)
        return;
    const QUrl url = error.url();
    const bool overridable = error.isOverridable();
    QWebEngineCertificateError pending(error);
    if (overridable)
        pending.defer();
    Question question;
    question.kind = QStringLiteral("certificate");
    question.title = QStringLiteral("Соединение с сайтом небезопасно");
    question.site = shownAddress(addressFromUrl(url));
    question.text = certificateText(error.type(), error.certificateChain(), url,
                                    QDateTime::currentDateTimeUtc(), overridable);
    question.buttons = { QStringLiteral("Назад") };
    if (overridable)
        question.buttons << QStringLiteral("Всё равно открыть (небезопасно)");
    question.cancel = 0;
    QPointer<CertificateQuestions> self(this);
    QPointer<WebPage> page(m_page);
    auto id = std::make_shared<int>(0);
    *id =
        m_questions->offer(question, [self, page, pending, url, id](const Answer &answer) mutable {
            if (self)
                self->m_open.remove(*id);
            if (!page)
                return;
            const bool mainFrame = self && url == self->m_mainFrameUrl;
            if (!pending.isOverridable()) {
                // Refused already, the load has left the engine's error page: back before it.
                if (!answer.closed && mainFrame && page->history()->canGoBack())
                    page->triggerAction(QWebEnginePage::Back);
                return;
            }
            // This error of this load only; the engine itself then lets the same certificate
            // of the same host pass for the rest of the run.
            if (!answer.closed && answer.button == 1) {
                pending.acceptCertificate();
                return;
            }
            // "Назад" stays on the page that was shown: stopped, the load leaves no error
            // page behind, as a refusal alone would.
            if (!answer.closed && mainFrame)
                page->triggerAction(QWebEnginePage::Stop);
            pending.rejectCertificate();
        });
    if (overridable)
        m_open.insert(*id, url);
}

void CertificateQuestions::mainFrameNavigates(const QUrl &url)
{
    m_mainFrameUrl = url;
    // The page sets out elsewhere: the engine forgets the certificate it waited on.
    const QList<int> open = m_open.keys();
    for (int id : open) {
        if (m_questions)
            m_questions->cancel(id);
    }
}

} // namespace kelvane
