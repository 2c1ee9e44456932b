#pragma once

#include <QIcon>
#include <QStyle>

namespace kelvane {

// The icon named name: the desktop theme's when the theme holds our whole set,
// otherwise our own; Qt's own picture only for a name we do not draw. Which one is
// decided when the icon is first drawn or asked about.
QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback);

// Decides it now for every icon, ahead of their first drawing.
void chooseIconSet();

// The program's own icon, for every window and the desktop entry.
QIcon applicationIcon();

} // namespace kelvane
