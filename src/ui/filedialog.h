#pragma once

#include <QFileDialog>
#include <QStringList>

namespace kelvane {

// A widget file dialog as every window of ours has it: kept between runs (so
// it remembers its folder, name and filter), drivable by tests, names matched
// regardless of letter case, and "*" standing for every file.
QFileDialog *makeFileDialog(QWidget *parent, const QString &title, const char *objectName,
                            QFileDialog::AcceptMode mode, const QStringList &nameFilters);

// Hides the completion lists of dialog's fields whenever dialog hides. They are
// windows of their own: a name typed and Enter pressed closes the file dialog
// and leaves its list on screen.
void closeCompletionsWith(QDialog *dialog);

// Qt's file dialog keeps its last folder, its view and the folders visited for the next
// run; they are kept in the program's own configuration folder (open to the user alone),
// not in a file of Qt's shared by every Qt program. Called before a dialog is made.
void keepFileDialogStateOwn();

} // namespace kelvane
