#pragma once

#include <QString>

namespace kelvane {

// False when Chromium must not be started in this process: run as root with its sandbox
// on, it ends the whole program at the first page (status 1, one line on standard error),
// with whatever the text window held. The program never switches the sandbox off itself.
bool chromiumMayStart();

// Why pages are not shown and what to do (Browser::takeRefusal says when).
QString chromiumRefusalTitle();
QString chromiumRefusalText();

} // namespace kelvane
