#pragma once

#include <QFileDialog>
#include <QStringList>

namespace kelvane {

// A widget file dialog as every window of ours has it: kept between runs (so
// it remembers its folder, name and filter), drivable by tests, names matched
// regardless of letter case, and "*" standing for every file.
QFileDialog *makeFileDialog(QWidget *parent, const QString &title, const char *objectName,
                            QFileDialog::AcceptMode mode, const QStringList &nameFilters);

} // namespace kelvane
