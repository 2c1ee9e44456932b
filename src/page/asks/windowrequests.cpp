/*
 * Turns a blocked pop-up and a link for another program into questions in the page's window. The
 * signals come in queued, offer() returns at once, and the answer arrives later in a callback. The
 * number of the open question is kept meanwhile, so that a repeated pop-up raises a count and a
 * repeated link is dropped; the callback sets it back to 0.
 */
#include "page/asks/windowrequests.h"

#include "browser/webpage.h"
#include "core/address.h"
#include "core/schemehandler.h"
#include "page/asks/pagequestions.h"

#include <QDesktopServices>

namespace kelvane {
namespace {

const QString closeButton = QStringLiteral("Закрыть");

} // namespace

// With queued delivery the page or the questions may be gone when a slot runs; the guarded
// pointers then read as null, which the slots test.
WindowRequests::WindowRequests(WebPage *page, PageQuestions *questions, QObject *parent)
    : QObject(parent), m_page(page), m_questions(questions)
{
    // Both come from inside the engine's call: the panels wait until it has returned.
    connect(page, &WebPage::popupBlocked, this, &WindowRequests::popupBlocked,
            Qt::QueuedConnection);
    connect(page, &WebPage::otherProgramRequested, this, &WindowRequests::otherProgramRequested,
            Qt::QueuedConnection);
}

// The answer is ignored and the number not kept, so each notice is a question of its own.
void WindowRequests::notice(const QString &title, const QString &site, const QString &text)
{
    if (!m_questions)
        return;
    Question question;
    question.kind = QStringLiteral("notice");
    question.title = title;
    question.site = site;
    question.text = text;
    question.buttons = { closeButton };
    m_questions->offer(question, [](const Answer &) {});
}

// The first pop-up makes the count 1 and offers a question; a second makes it 2 and only changes
// that question's text. If setText() finds the question already answered, a new one is offered.
void WindowRequests::popupBlocked(const QUrl &url)
{
    if (!m_questions)
        return;
    ++m_popups;
    const QString text =
        QStringLiteral("Страница пыталась открыть новое окно без вашего щелчка. Окно не открыто.");
    if (m_popupNotice
        && m_questions->setText(m_popupNotice,
                                QStringLiteral("Страница пыталась открыть новые окна без вашего "
                                               "щелчка: %1. Ни одно не открыто.")
                                    .arg(m_popups)))
        return;
    // A script may ask for no address, or for one the engine will not give it.
    const bool openable = m_openWindow && !url.isEmpty() && url.scheme() != QLatin1String("about");
    Question question;
    question.kind = QStringLiteral("popup");
    question.title = QStringLiteral("Всплывающее окно не открыто");
    question.site =
        url.isEmpty() ? QStringLiteral("about:blank") : shownAddress(addressFromUrl(url));
    question.text = text;
    // What Enter chooses opens nothing: a page cannot have its window opened by a key
    // the user meant for it.
    question.buttons = openable ? QStringList { closeButton, QStringLiteral("Открыть") }
                                : QStringList { closeButton };
    // Left at -1, this would mean the last button, which is the opening one when there are two.
    question.cancel = 0;
    QPointer<WindowRequests> self(this);
    // The address captured is that of the pop-up that started the question. Later ones only add to
    // the count, so the button opens the first even when the text speaks of several.
    m_popupNotice = m_questions->offer(question, [self, openable, url](const Answer &answer) {
        if (!self)
            return;
        self->m_popupNotice = 0;
        self->m_popups = 0;
        if (openable && !answer.closed && answer.button == 1 && self->m_openWindow)
            self->m_openWindow(url);
    });
}

void WindowRequests::otherProgramRequested(const QUrl &url)
{
    // One question at a time: a page gets no pile of them from a burst of clicks.
    if (!m_questions || m_otherProgramQuestion)
        return;
    const QString scheme = url.scheme().toLower();
    const QString program = schemeHandlerName(scheme);
    Question question;
    question.kind = QStringLiteral("other program");
    question.title = QStringLiteral("Открыть ссылку в другой программе?");
    // With the page gone the site is empty, and the panel leaves out its line.
    question.site = m_page ? shownAddress(addressFromUrl(m_page->url())) : QString();
    // All three values go into one arg() call, which replaces the markers in a single pass. In
    // chained calls, a "%20" inside an address could be taken for a marker.
    question.text = QStringLiteral("Ссылка %1: будет передана %2:\n%3")
                        .arg(scheme,
                             program.isEmpty() ? QStringLiteral("другой программе")
                                               : QStringLiteral("программе «%1»").arg(program),
                             shownAddress(addressFromUrl(url)));
    question.buttons = { QStringLiteral("Отмена"), QStringLiteral("Открыть") };
    question.cancel = 0;
    QPointer<WindowRequests> self(this);
    m_otherProgramQuestion = m_questions->offer(question, [self, url](const Answer &answer) {
        if (!self)
            return;
        // Reset whatever the answer, or every later link of this page would be dropped.
        self->m_otherProgramQuestion = 0;
        if (answer.closed || answer.button != 1)
            return;
        if (!QDesktopServices::openUrl(url))
            self->notice(QStringLiteral("Ссылка не открыта"), shownAddress(addressFromUrl(url)),
                         QStringLiteral("Ни одна программа не взялась открыть эту ссылку."));
    });
}

} // namespace kelvane
