/*
 * Runs a save dialog for one download request and answers the request with the outcome: a folder
 * and a name, or a cancel.
 */
#include "page/download.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineDownloadRequest>

namespace kelvane {

void askWhereToSave(QWebEngineDownloadRequest *download, QWidget *parent)
{
    // exec() runs an event loop of its own, in which the download can be deleted; the guard is
    // then null.
    QPointer<QWebEngineDownloadRequest> guard(download);
    QFileDialog dialog(parent, QStringLiteral("Сохранить"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(download->downloadDirectory());
    dialog.selectFile(download->downloadFileName());
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (!guard)
        return;
    if (!chosen) {
        download->cancel();
        return;
    }
    const QFileInfo target(dialog.selectedFiles().constFirst());
    // Folder and name can be set only before the download is accepted, so accept() comes last.
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
}

} // namespace kelvane
