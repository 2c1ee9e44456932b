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
    // The user's answer, or none when the page may show no more dialogs.
    std::optional<Answer> askForPage(const QUrl &site, Question question);
    void newDocument();

    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    // Of the document shown: which one it is, how many dialogs it showed, whether the
    // user forbade it more.
    quint64 m_document = 0;
    int m_shown = 0;
    bool m_forbidden = false;
};

} // namespace kelvane
