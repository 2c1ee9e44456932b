#include "ui/filedialog.h"

namespace kelvane {

QFileDialog *makeFileDialog(QWidget *parent, const QString &title, const char *objectName,
                            QFileDialog::AcceptMode mode, const QStringList &nameFilters)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(mode);
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setNameFilters(nameFilters);
    return dialog;
}

} // namespace kelvane
