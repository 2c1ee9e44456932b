#pragma once

// Dropping root to the user "nobody", for the tests of what an ordinary user may
// not read or write: root reads and replaces files whatever their mode.

#include <QString>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kelvane::test {

// Gives up root for good, the groups first while it still may. Only a process that
// has started no thread may call it: a thread started earlier would keep running as
// root. False, with the reason in *why, when it could not.
inline bool becomeNobody(QString *why)
{
    const passwd *user = ::getpwnam("nobody");
    if (!user) {
        *why = QStringLiteral("there is no user \"nobody\" to drop root to");
        return false;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0
        || ::setuid(user->pw_uid) != 0) {
        *why = QStringLiteral("cannot become \"nobody\"");
        return false;
    }
    return true;
}

} // namespace kelvane::test
