#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <atomic>

namespace kelvane {

enum class WriteMode {
    Atomic, // a temporary file beside the target, then a rename
    AllowDirectWrite, // the same, but a writable file in a read-only folder is written in place
};

// Who may read a file that a write creates. A file that is there keeps its own mode.
enum class NewFileAccess {
    Umask, // whoever the umask lets
    OwnerOnly, // its owner alone (0600, less what the umask takes)
};

// Writes data as the whole content of fileName. A failed write leaves the earlier file whole;
// where AllowDirectWrite writes in place, the earlier content is written back (best effort), and
// an interrupted in-place write can still leave it cut short. Throws "Cannot create file %s"
// when the file cannot be created and "Stream write error" when writing it fails.
void writeFileContents(const QString &fileName, QByteArrayView data,
                       WriteMode mode = WriteMode::Atomic,
                       NewFileAccess access = NewFileAccess::Umask);

// Moves the file from to to, replacing what is there: a rename where both are on one file
// system, else a copy beside to (synced, then renamed over it) and the removal of from. The
// copy gives up, leaving to as it was, once stop holds. 0, or the errno of what failed
// (ECANCELED once stopped); a failed move leaves to as it was and from where it was.
int moveFileReplacing(const QString &from, const QString &to,
                      const std::atomic<bool> *stop = nullptr);

// Which file a name led to, its size and its times to the nanosecond: a file that shows the
// same stamp again has not been written since, unless it was written within the moment its
// file system's clock takes to move on. A stamp taken within moments of the file's last
// change cannot tell a later write from that change, and is not settled.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; // -1: no stamp
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0; // of the inode, which no program can set back
    bool settled = false;

    bool isValid() const { return size >= 0; }
    friend bool operator==(const FileStamp &a, const FileStamp &b)
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size
            && a.modified == b.modified && a.changed == b.changed;
    }
    friend bool operator!=(const FileStamp &a, const FileStamp &b) { return !(a == b); }
};

// The stamp of the regular file fileName leads to now; an invalid one for anything else,
// or when it cannot be opened for reading.
FileStamp fileStampOf(const QString &fileName);

// The whole content of fileName; throws "Cannot open file %s". With stamp, also the stamp
// of the file that was read, taken as the read began.
QByteArray readFileContents(const QString &fileName, FileStamp *stamp = nullptr);

} // namespace kelvane
