#pragma once

#include <QByteArrayView>
#include <QString>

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

// The whole content of fileName; throws "Cannot open file %s".
QByteArray readFileContents(const QString &fileName);

} // namespace kelvane
