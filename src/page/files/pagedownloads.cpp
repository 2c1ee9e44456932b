#include "page/files/pagedownloads.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "page/asks/pagequestions.h"
#include "page/files/downloadswindow.h"
#include "page/files/savedialog.h"

#include <QWebEngineDownloadRequest>
#include <QWidget>

#include <utility>

namespace kelvane {

PageDownloads::PageDownloads(TWebBrowser *browser, PageQuestions *questions,
                             std::function<DownloadsWindow *()> downloads, QWidget *window)
    : QObject(window), m_browser(browser), m_questions(questions),
      m_downloads(std::move(downloads)), m_window(window)
{
    m_clock.start();
}

void PageDownloads::requested(QWebEngineDownloadRequest *download)
{
    // Both the download and this window may go while a question waits.
    QPointer<QWebEngineDownloadRequest> guard(download);
    QPointer<PageDownloads> self(this);
    const auto downloads = m_downloads;
    switch (m_gate.request(m_clock.elapsed())) {
    case DownloadGate::Decision::Refuse:
        download->cancel();
        return;
    case DownloadGate::Decision::AskSeveral: {
        const bool allowed = maySeveral();
        if (self)
            m_gate.severalAnswered(allowed, m_clock.elapsed());
        if (!guard)
            return;
        if (!allowed || !self) {
            download->cancel();
            return;
        }
        break;
    }
    case DownloadGate::Decision::Ask:
        break;
    }
    const bool accepted = askWhereToSave(download, m_window->window());
    if (self)
        m_gate.asked(m_clock.elapsed());
    if (accepted && guard && downloads) {
        if (DownloadsWindow *window = downloads())
            window->add(download);
    }
}

bool PageDownloads::maySeveral()
{
    if (!m_questions)
        return false;
    Question question;
    question.kind = QStringLiteral("downloads");
    question.site = shownAddress(addressFromUrl(m_browser->page()->url()));
    question.text = QStringLiteral("Страница загружает ещё один файл. Разрешить ей загружать "
                                   "несколько файлов?");
    question.buttons = { QStringLiteral("Да"), QStringLiteral("Нет") };
    question.cancel = 1;
    return m_questions->ask(question).button == 0;
}

} // namespace kelvane
