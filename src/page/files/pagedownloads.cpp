#include "page/files/pagedownloads.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "page/asks/pagequestions.h"
#include "page/files/downloadswindow.h"
#include "page/files/helddownload.h"
#include "page/files/savedialog.h"

#include <QWebEngineDownloadRequest>
#include <QWidget>

#include <optional>
#include <utility>

namespace kelvane {

PageDownloads::PageDownloads(TWebBrowser *browser, PageQuestions *questions,
                             std::function<DownloadsWindow *()> downloads, QWidget *window)
    : QObject(window), m_browser(browser), m_questions(questions),
      m_downloads(std::move(downloads)), m_window(window)
{
    m_clock.start();
    // A load that ends well without showing a new document showed the same address again
    // (a reload); one that turned into a download ends stopped.
    connect(browser, &TWebBrowser::documentShown, this, [this] { m_activation.documentShown(); });
    if (WebPage *page = browser->page()) {
        connect(page, &QWebEnginePage::loadStarted, this,
                [this] { m_activation.loadStarted(m_clock.elapsed()); });
        connect(page, &QWebEnginePage::loadFinished, this,
                [this](bool ok) { m_activation.loadEnded(m_clock.elapsed(), ok); });
    }
}

void PageDownloads::userNavigates()
{
    m_gate.reset();
    m_activation.userLoads();
}

void PageDownloads::requested(QWebEngineDownloadRequest *download)
{
    // Saving the page itself is only ever the user's command.
    const bool users =
        m_activation.takeForDownload(m_clock.elapsed()) || download->isSavePageDownload();
    if (!users) {
        if (m_gate.unasked(m_clock.elapsed()) == DownloadGate::Decision::Hold)
            hold(download);
        else
            download->cancel();
        return;
    }
    // Both the download and this window may go while a question waits.
    QPointer<QWebEngineDownloadRequest> guard(download);
    QPointer<PageDownloads> self(this);
    const auto downloads = m_downloads;
    switch (m_gate.request(m_clock.elapsed())) {
    case DownloadGate::Decision::Refuse:
    case DownloadGate::Decision::Hold:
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

void PageDownloads::hold(QWebEngineDownloadRequest *download)
{
    // A window that is going holds nothing.
    HeldDownload *held =
        m_questions && !m_questions->dismissed() ? HeldDownload::hold(download) : nullptr;
    if (!held) {
        download->cancel();
        m_gate.heldAnswered(false, m_clock.elapsed());
        return;
    }
    m_held = held;
    if (m_downloads) {
        if (DownloadsWindow *window = m_downloads())
            window->addHeld(held);
    }
    Question question;
    question.kind = QStringLiteral("download");
    question.title = QStringLiteral("Загрузка ждёт вашего ответа");
    question.site = addressFromUrl(m_browser->page()->url());
    question.text = QStringLiteral("Страница начала загрузку файла «%1» без вашего щелчка или "
                                   "нажатия клавиши. Файл не сохранён.")
                        .arg(held->offeredName());
    // What Enter chooses saves nothing: a key the user meant for the page does not save
    // the page's file.
    question.buttons = { QStringLiteral("Отмена"), QStringLiteral("Сохранить...") };
    question.cancel = 0;
    question.takesFocus = false;
    QPointer<PageDownloads> self(this);
    QPointer<HeldDownload> guard(held);
    m_notice = m_questions->offer(question, [self, guard](const Answer &answer) {
        const bool save = !answer.closed && answer.button == 1;
        if (self)
            self->answered(guard, save);
        else if (guard)
            guard->refuse();
    });
    // Refused in the downloads window, or cancelled by the engine: the notice goes.
    connect(held, &HeldDownload::changed, this, [this, guard] {
        if (guard && guard == m_held && guard->state() != HeldDownload::State::Waiting
            && m_questions)
            m_questions->cancel(m_notice);
    });
}

void PageDownloads::answered(HeldDownload *held, bool save)
{
    if (held == m_held) {
        m_held = nullptr;
        m_notice = 0;
    }
    QPointer<HeldDownload> guard(held);
    QPointer<PageDownloads> self(this);
    std::optional<QString> target;
    // The user's own act: the dialog opens now, in front, as for any download of theirs.
    if (save && held && held->state() == HeldDownload::State::Waiting)
        target = chooseSaveTarget(held->offeredName(), m_window->window());
    if (self)
        m_gate.heldAnswered(target.has_value(), m_clock.elapsed());
    if (!guard)
        return;
    if (target)
        guard->save(*target);
    else
        guard->refuse();
}

} // namespace kelvane
