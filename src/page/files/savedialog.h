#pragma once

#include <QString>

class QWebEngineDownloadRequest;
class QWidget;

namespace kelvane {

// The folder the save dialog starts in: the user's download folder, made when it is
// missing; the home folder when it cannot be made. Never the current directory, which
// holds config.ini, nor a folder the page names.
QString downloadFolder();

// Asks where to save the download, over parent, and accepts it there or cancels it; true
// when accepted. The dialog starts in the download folder with the name the page
// suggested made safe, and asks before it replaces a file. The engine drops a download
// that is neither accepted nor cancelled before its request returns, so the dialog runs
// modally, inside the request.
bool askWhereToSave(QWebEngineDownloadRequest *download, QWidget *parent);

} // namespace kelvane
