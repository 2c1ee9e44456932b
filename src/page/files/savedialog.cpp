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

QString suggestedName(const QWebEngineDownloadRequest *download)
{
    return download->suggestedFileName().isEmpty() ? download->downloadFileName()
                                                   : download->suggestedFileName();
}

std::optional<QString> chooseSaveTarget(const QString &suggested, QWidget *parent)
{
    // The engine's own choice of folder and name follows what the page suggested, "../"
    // and all; only the suggestion's last component is offered, made safe.
    // The widget dialog asks before it replaces a file (no DontConfirmOverwrite).
    keepFileDialogStateOwn();
    QFileDialog dialog(parent, QStringLiteral("Сохранить"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    closeCompletionsWith(&dialog);
    dialog.setDirectory(downloadFolder());
    dialog.selectFile(downloadFileName(suggested));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

bool askWhereToSave(QWebEngineDownloadRequest *download, QWidget *parent)
{
    QPointer<QWebEngineDownloadRequest> guard(download);
    const std::optional<QString> chosen = chooseSaveTarget(suggestedName(download), parent);
    if (!guard)
        return false;
    if (!chosen) {
        download->cancel();
        return false;
    }
    const QFileInfo target(*chosen);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    return true;
}

} // namespace kelvane
