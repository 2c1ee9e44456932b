#pragma once

class QWebEngineDownloadRequest;
class QWidget;

namespace kelvane {

// Asks where to save the download, over parent, and accepts it there or cancels it.
// The engine drops a download that is neither before its request returns, so the
// dialog runs modally, inside the request.
void askWhereToSave(QWebEngineDownloadRequest *download, QWidget *parent);

} // namespace kelvane
