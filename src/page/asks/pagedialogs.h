#pragma once

#include "browser/pageuser.h"
#include "page/asks/pagequestions.h"

#include <QObject>
#include <QPointer>

namespace kelvane {

class PageQuestions;
class WebPage;

// What a page asks its user (alert, confirm, prompt, whether to leave it) and what a
// server asks (a login), put as questions inside the page's own window.
//
// From the page's second dialog on, the user may forbid it more: its later dialogs are
// answered at once, unshown, and a leave question lets the page go. That holds for the
// document shown, with all its frames whatever their origin: a new document in the
// window (another address, a reload, back) starts afresh, a move inside the document
// (a #fragment, pushState) does not.
//
// The engine runs nothing while a question waits, so only the window the user works in
// waits (see PageQuestions::ask). Elsewhere, as Chromium does with a tab in the background,
// an alert lets the page go on and stays to be read, a confirm or prompt is refused
// unshown, and a question whether to leave keeps the page. A login stays to be answered:
// the engine is told "cancel", and the user's name and password then load the page again.
// What stays open goes when the page shows another document.
class PageDialogs : public QObject, public PageUser
{
    Q_OBJECT

public:
    PageDialogs(WebPage *page, PageQuestions *questions, QObject *parent);
    ~PageDialogs() override;

    void alert(const QUrl &site, const QString &text) override;
    bool confirm(const QUrl &site, const QString &text) override;
    std::optional<QString> prompt(const QUrl &site, const QString &text,
                                  const QString &value) override;
    bool leave(const QUrl &site) override;
    std::optional<Login> logIn(const QUrl &url, const QString &realm,
                               const QString &proxyHost) override;

private:
    // The user's answer, or none when the page may show no more dialogs or the question
    // went unshown. A question that `stays` is left open when its wait is released.
    std::optional<Answer> askForPage(const QUrl &site, Question question, bool stays);
    // A question left open is answered, or has gone.
    void answeredLater(int id, const Answer &answer, quint64 document);
    void newDocument();

    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    // Of the document shown: which one it is, how many dialogs it showed, whether the
    // user forbade it more.
    quint64 m_document = 0;
    int m_shown = 0;
    bool m_forbidden = false;

    // How many main-frame loads have begun: a question left open in one goes with the
    // document after it.
    quint64 m_loads = 0;
    struct Open
    {
        int id;
        quint64 load;
        QString login; // the server and realm a login is for; empty for an alert
    };
    QList<Open> m_open;
    // An alert left open and not yet read, which stands for the page's further ones in a
    // window the user is not in.
    int m_unread = 0;
    // What the user gave for a login left open, for the server's next question, once: the
    // page is loaded again for it.
    struct GivenLogin
    {
        QString key;
        Login login;
        bool loading = false; // the load that was to use it has begun
    };
    std::optional<GivenLogin> m_given;
};

} // namespace kelvane
