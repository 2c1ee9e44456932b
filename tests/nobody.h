#pragma once

// Dropping root to the user "nobody", for the tests of what an ordinary user may
// not read or write: root reads and replaces files whatever their mode.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Looked up before a fork: a forked child of a threaded process must not.
inline const passwd *nobodyUser()
{
    return ::getpwnam("nobody");
}

// Gives up root for good: the groups first, while it still may.
inline bool dropTo(const passwd *user)
{
    return user && ::setgroups(0, nullptr) == 0 && ::setgid(user->pw_gid) == 0
        && ::setuid(user->pw_uid) == 0;
}

} // namespace
