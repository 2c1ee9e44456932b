#pragma once

#include <QString>

namespace kelvane {

// The name of the program the desktop opens links of this scheme with ("mailto"), as
// its menu shows it in the user's language; empty when the desktop names none. Read
// the way xdg-open finds it: the mimeapps.list files, then the applications' own
// claims (mimeinfo.cache), then that program's .desktop file.
QString schemeHandlerName(const QString &scheme);

} // namespace kelvane
