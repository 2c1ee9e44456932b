#pragma once

// The order of a sorted line list is the system's collation, which Qt reads from the
// environment once, at its first use, and keeps; a test that states Russian orders sets
// it first thing in main. Only the collation: the messages, numbers and file names of
// the test stay the user's.

#include <QtGlobal>

namespace kelvane::test {

inline void collateAsRussian()
{
    // LC_ALL would outrank LC_COLLATE.
    qunsetenv("LC_ALL");
    qputenv("LC_COLLATE", "ru_RU.UTF-8");
}

} // namespace kelvane::test
