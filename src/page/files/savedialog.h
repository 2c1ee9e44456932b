#pragma once

#include <QString>

#include <optional>

class QWebEngineDownloadRequest;
class QWidget;

namespace kelvane {

// The folder the save dialog starts in: the user's download folder, made when it is
// missing; the home folder when it cannot be made. Never the current directory, which
// holds config.ini, nor a folder the page names.
QString downloadFolder();

// The name the page suggests for the download, as it suggests it ("../" and all).
QString suggestedName(const QWebEngineDownloadRequest *download);

// Asks where to save a file whose name the page suggested, over parent: the path chosen,
// or none. The dialog starts in the download folder with the suggestion made safe, and
// asks before it replaces a file.
std::optional<QString> chooseSaveTarget(const QString &suggested, QWidget *parent);

// Asks where to save the download (chooseSaveTarget), and accepts it there or cancels it;
// true when accepted. The engine drops a download that is neither accepted nor cancelled
// before its request returns, so the dialog runs modally, inside the request.
bool askWhereToSave(QWebEngineDownloadRequest *download, QWidget *parent);

} // namespace kelvane
