#include "page/asks/pagedialogs.h"

#include "browser/webpage.h"
#include "core/address.h"

#include <algorithm>
#include <memory>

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

// What a login is known by: the server (or proxy) and the realm.
QString loginKey(const QUrl &url, const QString &realm, const QString &proxyHost)
{
    const QString server = proxyHost.isEmpty() ? siteOf(url).toString(QUrl::FullyEncoded)
                                               : QLatin1String("proxy ") + proxyHost;
    return server + QLatin1Char('\n') + realm;
}

} // namespace

PageDialogs::PageDialogs(WebPage *page, PageQuestions *questions, QObject *parent)
    : QObject(parent), m_page(page), m_questions(questions)
{
    page->setUser(this);
    connect(page, &WebPage::newDocument, this, &PageDialogs::newDocument);
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        ++m_loads;
        if (m_given)
            m_given->loading = true;
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        // Not asked for on the way: the name and password are kept no longer.
        if (m_given && m_given->loading)
            m_given.reset();
    });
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
    // What the page left open goes with the document it came from; what the new one asked
    // while it loaded stays.
    QList<int> gone;
    for (const Open &open : std::as_const(m_open)) {
        if (open.load < m_loads)
            gone << open.id;
    }
    for (int id : std::as_const(gone)) {
        if (m_questions)
            m_questions->cancel(id);
    }
}

void PageDialogs::answeredLater(int id, const Answer &answer, quint64 document)
{
    m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                                [id](const Open &open) { return open.id == id; }),
                 m_open.end());
    if (m_unread == id)
        m_unread = 0;
    if (answer.checked && !answer.closed && document == m_document)
        m_forbidden = true;
}

std::optional<Answer> PageDialogs::askForPage(const QUrl &site, Question question, bool stays)
{
    if (m_forbidden || !m_questions)
        return std::nullopt;
    // Refused unshown, as nothing can be answered later.
    if (!stays && !m_questions->inFront())
        return std::nullopt;
    question.site = dialogSite(site);
    if (m_shown++ > 0)
        question.check = QStringLiteral("Запретить этой странице показывать окна");
    const quint64 document = m_document;
    std::function<void(const Answer &)> later;
    auto id = std::make_shared<int>(0);
    if (stays) {
        later = [self = QPointer<PageDialogs>(this), id, document](const Answer &answer) {
            if (self)
                self->answeredLater(*id, answer, document);
        };
    }
    const Answer answer = m_questions->ask(question, later);
    if (answer.kept) {
        *id = answer.kept;
        m_open << Open { answer.kept, m_loads, QString() };
    }
    // A document that came while the question waited is not the one forbidden.
    if (answer.checked && document == m_document)
        m_forbidden = true;
    return answer;
}

void PageDialogs::alert(const QUrl &site, const QString &text)
{
    if (m_unread && m_questions && !m_questions->inFront())
        return;
    Question question;
    question.kind = QStringLiteral("alert");
    question.text = text;
    question.buttons = { ok };
    const std::optional<Answer> answer = askForPage(site, question, true);
    if (answer && answer->kept)
        m_unread = answer->kept;
}

bool PageDialogs::confirm(const QUrl &site, const QString &text)
{
    Question question;
    question.kind = QStringLiteral("confirm");
    question.text = text;
    question.buttons = { ok, cancel };
    const std::optional<Answer> answer = askForPage(site, question, false);
    return answer && !answer->released && answer->button == 0;
}

std::optional<QString> PageDialogs::prompt(const QUrl &site, const QString &text,
                                           const QString &value)
{
    Question question;
    question.kind = QStringLiteral("prompt");
    question.text = text;
    question.fields = { { QString(), value } };
    question.buttons = { ok, cancel };
    const std::optional<Answer> answer = askForPage(site, question, false);
    if (!answer || answer->released || answer->button != 0)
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
    // Released, the page stays: nothing the user typed in it is lost unasked.
    const Answer answer = m_questions->ask(question);
    return !answer.released && answer.button == 0;
}

std::optional<PageUser::Login> PageDialogs::logIn(const QUrl &url, const QString &realm,
                                                  const QString &proxyHost)
{
    if (!m_questions)
        return std::nullopt;
    const QString key = loginKey(url, realm, proxyHost);
    if (m_given && m_given->key == key) {
        const Login login = m_given->login;
        m_given.reset();
        return login;
    }
    // One question left open per server and realm: the page's other requests of it are
    // refused meanwhile, and made again by the load its answer starts.
    for (const Open &open : std::as_const(m_open)) {
        if (open.login == key)
            return std::nullopt;
    }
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
    auto id = std::make_shared<int>(0);
    const auto later = [self = QPointer<PageDialogs>(this), id, key](const Answer &answer) {
        if (!self)
            return;
        self->answeredLater(*id, answer, self->m_document);
        if (answer.closed || answer.button != 0)
            return;
        self->m_given = GivenLogin { key, { answer.fields.value(0), answer.fields.value(1) } };
        if (self->m_page)
            self->m_page->triggerAction(QWebEnginePage::Reload);
    };
    const Answer answer = m_questions->ask(question, later);
    if (answer.kept) {
        *id = answer.kept;
        m_open << Open { answer.kept, m_loads, key };
    }
    if (answer.released || answer.button != 0)
        return std::nullopt;
    return Login { answer.fields.value(0), answer.fields.value(1) };
}

} // namespace kelvane
