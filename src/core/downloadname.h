#pragma once

#include <QString>
#include <QStringList>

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

// The engine's reasons for interrupting a download, by its own numbers: those
// QWebEngineDownloadRequest names (the page layer checks that they agree), and those the
// engine gives without naming them.
struct DownloadInterrupt
{
    enum Reason : int {
        NoReason = 0,
        FileFailed = 1,
        FileAccessDenied = 2,
        FileNoSpace = 3,
        FileNameTooLong = 5,
        FileTooLarge = 6,
        FileVirusInfected = 7,
        FileTransientError = 10,
        FileBlocked = 11,
        FileSecurityCheckFailed = 12,
        FileTooShort = 13,
        FileHashMismatch = 14,
        NetworkFailed = 20,
        NetworkTimeout = 21,
        NetworkDisconnected = 22,
        NetworkServerDown = 23,
        NetworkInvalidRequest = 24,
        ServerFailed = 30,
        ServerNoRange = 31, // the server cannot resume the file from where it broke off
        ServerBadContent = 33,
        ServerUnauthorized = 34,
        ServerCertProblem = 35,
        ServerForbidden = 36,
        ServerUnreachable = 37,
        ServerLengthMismatch = 38, // the body ended before its length
        ServerCrossOriginRedirect = 39, // a redirect to another site
        UserCanceled = 40,
        UserShutdown = 41, // the program ended
        Crash = 50,
    };
};

// Why a download failed, in words, from the engine's interrupt reason: "на диске нет
// места"; "неизвестная ошибка" for a number it has no words for.
QString downloadFailureText(int reason);

// The interrupt reason for a file error (an errno) met while putting a finished download
// where the user said, as the engine gives it for the same error while writing.
int downloadInterruptForError(int error);

// The names the engine may write a download to `target` under until it is whole:
// "<target>.download", or, beside leftovers of that name, the first free
// "<target> (N).download" (it tries up to 100); it may move to another of them each
// time it restarts the download.
QStringList partialDownloadNames(const QString &target);

} // namespace kelvane
