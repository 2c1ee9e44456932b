#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kelvane {

// Whom a page asks when it wants an answer from its user: the window it is shown in.
// Each call returns with the answer. The engine waits for it and runs nothing else, for
// any page, until it comes: so a window the user is not in answers at once, and keeps
// what it can still act on for the user to answer later. `site` is the asking frame's origin, or the page's own address where the
// origin tells nothing (a local file, a sandboxed frame, a data: page).
class PageUser
{
public:
    virtual ~PageUser() = default;

    virtual void alert(const QUrl &site, const QString &text) = 0;
    virtual bool confirm(const QUrl &site, const QString &text) = 0;
    // What the user typed, or nothing when cancelled.
    virtual std::optional<QString> prompt(const QUrl &site, const QString &text,
                                          const QString &value) = 0;
    // Whether to leave the page (it has an onbeforeunload handler) for the navigation
    // waiting on the answer.
    virtual bool leave(const QUrl &site) = 0;

    struct Login
    {
        QString user;
        QString password;
    };
    // A user name and password for url's server, or for proxyHost when it is not empty;
    // nothing when cancelled.
    virtual std::optional<Login> logIn(const QUrl &url, const QString &realm,
                                       const QString &proxyHost) = 0;
};

} // namespace kelvane
