#include "page/asks/pagedialogs.h"

#include "browser/webpage.h"
#include "core/address.h"

namespace kelvane {
namespace {

const QString ok = QStringLiteral("OK");
const QString cancel = QStringLiteral("Отмена");

// An address as the window shows one: no user name or password, at most 2,048 characters.
QString dialogSite(const QUrl &site)
{
    return shownAddress(addressFromUrl(site));
}

// The server a login is for, as a page's dialogs name their site.
QString shownServer(const QUrl &url)
{
    QUrl server = siteOf(url);
    server.setPath(QStringLiteral("/"));
    return shownAddress(addressFromUrl(server));
}

} // namespace

PageDialogs::PageDialogs(WebPage *page, PageQuestions *questions, QObject *parent)
    : QObject(parent), m_page(page), m_questions(questions)
{
    page->setUser(this);
    connect(page, &WebPage::newDocument, this, &PageDialogs::newDocument);
}

PageDialogs::~PageDialogs()
{
    if (m_page)
        m_page->setUser(nullptr);
}

void PageDialogs::newDocument()
{
    ++m_document;
    m_shown = 0;
    m_forbidden = false;
}

std::optional<Answer> PageDialogs::askForPage(const QUrl &site, Question question)
{
    if (m_forbidden || !m_questions)
        return std::nullopt;
    question.site = dialogSite(site);
    if (m_shown++ > 0)
        question.check = QStringLiteral("Запретить этой странице показывать окна");
    const quint64 document = m_document;
    const Answer answer = m_questions->ask(question);
    // A document that came while the question waited is not the one forbidden.
    if (answer.checked && document == m_document)
        m_forbidden = true;
    return answer;
}

void PageDialogs::alert(const QUrl &site, const QString &text)
{
    Question question;
    question.kind = QStringLiteral("alert");
    question.text = text;
    question.buttons = { ok };
    askForPage(site, question);
}

bool PageDialogs::confirm(const QUrl &site, const QString &text)
{
    Question question;
    question.kind = QStringLiteral("confirm");
    question.text = text;
    question.buttons = { ok, cancel };
    const std::optional<Answer> answer = askForPage(site, question);
    return answer && answer->button == 0;
}

std::optional<QString> PageDialogs::prompt(const QUrl &site, const QString &text,
                                           const QString &value)
{
    Question question;
    question.kind = QStringLiteral("prompt");
    question.text = text;
    question.fields = { { QString(), value } };
    question.buttons = { ok, cancel };
    const std::optional<Answer> answer = askForPage(site, question);
    if (!answer || answer->button != 0)
        return std::nullopt;
    return answer->fields.value(0);
}

bool PageDialogs::leave(const QUrl &site)
{
    // Not a dialog of the page's own making: it neither counts nor offers the check box,
    // and a page whose dialogs are forbidden cannot hold the user with it.
    if (m_forbidden || !m_questions)
        return true;
    Question question;
    question.kind = QStringLiteral("leave");
    question.site = dialogSite(site);
    question.text =
        QStringLiteral("Покинуть эту страницу? Внесенные изменения могут не сохраниться.");
    question.buttons = { QStringLiteral("Покинуть"), cancel };
    return m_questions->ask(question).button == 0;
}

std::optional<PageUser::Login> PageDialogs::logIn(const QUrl &url, const QString &realm,
                                                  const QString &proxyHost)
{
    if (!m_questions)
        return std::nullopt;
    Question question;
    question.kind = QStringLiteral("login");
    if (proxyHost.isEmpty()) {
        question.site = shownServer(url);
        question.text = QStringLiteral("Сайт просит имя пользователя и пароль.");
    } else {
        QUrl proxy;
        proxy.setHost(proxyHost);
        const QString shown = shownHost(proxy);
        question.site = shown.isEmpty() ? shownAddress(proxyHost) : shown;
        question.text = QStringLiteral("Прокси-сервер просит имя пользователя и пароль.");
    }
    if (!realm.isEmpty())
        question.text += QStringLiteral("\nСервер сообщает: «%1»").arg(realm);
    question.fields = { { QStringLiteral("Имя пользователя"), QString() },
                        { QStringLiteral("Пароль"), QString(), true } };
    question.buttons = { QStringLiteral("Войти"), cancel };
    Answer answer = m_questions->ask(question);
    if (answer.button != 0)
        return std::nullopt;
    return Login { answer.fields.value(0), answer.fields.value(1) };
}

} // namespace kelvane
