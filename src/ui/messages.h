#pragma once

#include <QString>

class QWidget;

namespace kelvane {

// The title of the program: the caption of every message box.
QString applicationTitle();

// The message box: no icon, caption "Kelvane", one "OK" that Enter and Escape
// press, text wrapped at half the screen's width, centred on the screen.
void showMessage(const QString &text);

// The failure text as the default report shows it: a "." follows when the
// last character sorts after "." (letters and digits, not "!" or a space).
QString failureReportText(const QString &text);

// The default failure report: error icon, caption "Kelvane", "OK".
void showFailureReport(const QString &text);

} // namespace kelvane
