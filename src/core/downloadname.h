#pragma once

#include <QString>

// The rules for what a page's download is saved as and how it is shown: none of them
// needs the engine, so they live here and are tested alone.
namespace kelvane {

// The longest name a download is offered under, in UTF-8 bytes. A file system allows
// 255, but the engine first writes the file as "<name>.download" (or, beside a leftover
// of that name, "<name> (N).download"), and that name must fit too.
inline constexpr int maxDownloadNameBytes = 240;

// The name under which a download a page suggested is offered: the suggestion's last
// component only, without control or format characters, line separators, separators
// ("/" and "\"), or leading dots and blanks; cut to maxDownloadNameBytes with its
// extension kept; "download" when nothing is left. A page names a file, never a folder,
// and never a hidden file.
QString downloadFileName(const QString &suggested);

// A size as the downloads window shows it: "7 байт", "3 байта", "1,5 КБ", "3,0 ГБ".
QString downloadSizeText(qint64 bytes);

} // namespace kelvane
