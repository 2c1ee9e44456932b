#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QWebEngineCertificateError;

namespace kelvane {

class PageQuestions;
class WebPage;

// A certificate the engine refused: the user reads what is wrong with it and goes back
// or, where the engine allows, opens the page anyway, which waits meanwhile. The question
// goes when the load it stopped does.
class CertificateQuestions : public QObject
{
    Q_OBJECT

public:
    CertificateQuestions(WebPage *page, PageQuestions *questions, QObject *parent);

private:
    void certificateError(const QWebEngineCertificateError &error);
    void mainFrameNavigates(const QUrl &url);

    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    QHash<int, QUrl> m_open; // question -> the address it stopped
    QUrl m_mainFrameUrl; // the address the main frame last set out for
};

} // namespace kelvane
