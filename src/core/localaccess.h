#pragma once

#include <QString>
#include <QUrl>

// What a page opened from disk may take from the disk by itself (the user's own
// navigation is not asked): the page's folder and below, resolved on disk, and no
// file's bytes ever handed to a script. No engine is needed to decide it.
namespace kelvane {

// How a page from disk would use a local file it asks for.
enum class LocalUse {
    // Shown in a frame, an iframe or an object: the page's scripts can read its
    // document, so only a document or an image may be shown.
    Frame,
    // An image, style sheet, script, font, media or worker script: shown or run.
    Resource,
    // Its bytes handed to a script (XMLHttpRequest, fetch), or any other use.
    Read,
};

// Whether path lies strictly below folder, both absolute and already resolved on
// disk; letter case counts, as it does on the file system.
bool isBelowFolder(const QString &folder, const QString &path);

// Whether the engine shows a file of this name as a document (HTML, XHTML, SVG) or
// an image. It judges by the extension, in any letter case, and a file without one by
// its content, which can be anything.
bool showsAsDocumentOrImage(const QString &fileName);

// Whether the page whose top document is the local file page may load the local file
// target for use: an existing regular file strictly below the page's folder, with `..`
// removed as the engine does and symbolic links followed on both sides; never for
// Read, and for a frame only a document or an image. False for anything not local, and
// for a file URL of another machine.
bool mayLoadLocalFile(const QUrl &page, const QUrl &target, LocalUse use);

// Where a page from disk shows the local file url in one of its frames: the same file,
// query and fragment under a host name of that file's own below "localhost" (the engine
// opens a file URL with such a host as the file its path names). An origin counts its
// host, so each file shown in a frame is an origin of its own, and no document from
// disk reads another's; the engine's rule that lets a local frame navigate the frames
// of a local page still holds, as does a frame's loading of its own images, styles and
// scripts from the same host. The name comes from the path's bytes alone: two files
// never share one, and a frame's link to another file leads out of its origin.
QUrl framedLocalUrl(const QUrl &url);

// A local file's address as the user knows it: without "localhost", or a name below it,
// as its host. Anything else stays as it is.
QUrl plainLocalUrl(const QUrl &url);

} // namespace kelvane
