#pragma once

#include <QIcon>
#include <QStyle>

namespace kelvane {

// The desktop's theme icon, or Qt's own picture where the theme has none.
QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback);

} // namespace kelvane
