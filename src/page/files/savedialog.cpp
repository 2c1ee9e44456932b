#include "page/files/savedialog.h"

#include "core/downloadname.h"
#include "ui/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

namespace kelvane {

QString downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QDir().mkpath(folder))
        return folder;
    return QDir::homePath();
}

bool askWhereToSave(QWebEngineDownloadRequest *download, QWidget *parent)
{
    QPointer<QWebEngineDownloadRequest> guard(download);
    // The engine's own choice of folder and name follows what the page suggested, "../"
    // and all; only the suggestion's last component is offered, made safe.
    const QString suggested = download->suggestedFileName().isEmpty()
        ? download->downloadFileName()
        : download->suggestedFileName();
    // The widget dialog asks before it replaces a file (no DontConfirmOverwrite).
    QFileDialog dialog(parent, QStringLiteral("Сохранить"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    closeCompletionsWith(&dialog);
    dialog.setDirectory(downloadFolder());
    dialog.selectFile(downloadFileName(suggested));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (!guard)
        return false;
    if (!chosen) {
        download->cancel();
        return false;
    }
    const QFileInfo target(dialog.selectedFiles().constFirst());
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    return true;
}

} // namespace kelvane
