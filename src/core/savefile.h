#pragma once

#include <QByteArrayView>
#include <QString>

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

// The whole content of fileName; throws "Cannot open file %s".
QByteArray readFileContents(const QString &fileName);

} // namespace kelvane
