#pragma once

#include <QFont>

namespace kelvane {

// The windows' design face, "MS Sans Serif", with a narrow sans of about its
// width wherever that face is missing.
QFont designFont(int points = 8, bool bold = false);

} // namespace kelvane
