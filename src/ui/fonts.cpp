/*
 * Makes a font from an ordered list of families, where Qt takes the next name if one is missing.
 */
#include "ui/fonts.h"

#include <QStringList>

namespace kelvane {

QFont designFont(int points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"), points, bold ? QFont::Bold : QFont::Normal);
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("Arial"), QStringLiteral("DejaVu Sans") });
    return font;
}

} // namespace kelvane
