#include "core/savefile.h"

#include "core/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {
namespace {

// The rename that replaced the file is only durable once its directory is synced.
void syncDirectoryOf(const QString &fileName)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// QSaveFile falls back to writing in place exactly when it cannot make its temporary file:
// an existing, writable file (checked by the caller) in a folder we may not write. It
// follows symbolic links first, so the folder is that of the file they lead to.
bool writesInPlace(const QFileInfo &info, WriteMode mode)
{
    if (mode != WriteMode::AllowDirectWrite || !info.exists())
        return false;
    const QByteArray dir = QFile::encodeName(QFileInfo(info.canonicalFilePath()).absolutePath());
    return ::access(dir.constData(), W_OK) != 0;
}

// An in-place write truncates the file first, so a write that fails halfway would leave a
// cut-off mix of old and new text. Only regular files: reading a pipe could wait forever.
std::optional<QByteArray> earlierContent(const QFileInfo &info)
{
    if (!info.isFile())
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

// Best effort: the write has already failed, and that failure is what the user is told.
void putBack(const QString &fileName, const QByteArray &data)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return;
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
}

// A file for its owner alone is first made empty with that mode, so that the save replaces
// a file that is there: QSaveFile then makes its temporary file the owner's from the start
// and gives it the file's mode, where for a new file it would take what the umask lets.
// True when this call made it.
bool madeForOwner(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Writes all of data to fd; 0 or the errno.
int writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Copies in's whole content to out; 0 or the errno.
int copyAll(int in, int out, const std::atomic<bool> *stop)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (stop && stop->load())
            return ECANCELED;
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (const int error = writeAll(out, buffer.constData(), size_t(n)))
            return error;
    }
}

// The copy of from beside to, then renamed over it, for a move between file systems.
int copyReplacing(const QByteArray &from, const QByteArray &to, const std::atomic<bool> *stop)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat info
    {
    };
    if (::fstat(in, &info) != 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    // Hidden, beside the target, so that the rename over it stays on one file system; a
    // short name, as the target's may take all the room a name has.
    QByteArray temp = to.left(to.lastIndexOf('/') + 1) + ".kelvane-XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = copyAll(in, out, stop);
    ::close(in);
    if (!error && ::fchmod(out, info.st_mode & 07777) != 0)
        error = errno;
    if (!error && ::fdatasync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.constData(), to.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temp.constData());
    return error;
}

} // namespace

int moveFileReplacing(const QString &from, const QString &to, const std::atomic<bool> *stop)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(QFileInfo(to).absoluteFilePath());
    if (::rename(source.constData(), target.constData()) != 0) {
        if (errno != EXDEV)
            return errno;
        if (const int error = copyReplacing(source, target, stop))
            return error;
        ::unlink(source.constData());
    }
    syncDirectoryOf(to);
    return 0;
}

void writeFileContents(const QString &fileName, QByteArrayView data, WriteMode mode,
                       NewFileAccess access)
{
    const QFileInfo info(fileName);
    // A rename would happily replace a read-only file; creating it in place would not.
    if (fileName.isEmpty() || info.isDir()
        || (info.exists() && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0))
        throw createFailure(fileName);

    const std::optional<QByteArray> earlier =
        writesInPlace(info, mode) ? earlierContent(info) : std::nullopt;
    // A write that fails leaves no file where there was none.
    const bool made =
        access == NewFileAccess::OwnerOnly && !info.exists() && madeForOwner(fileName);

    bool written = false;
    {
        QSaveFile file(fileName);
        file.setDirectWriteFallback(mode == WriteMode::AllowDirectWrite);
        if (!file.open(QIODevice::WriteOnly)) {
            if (made)
                ::unlink(QFile::encodeName(fileName).constData());
            throw createFailure(fileName);
        }
        // commit() would rename the file even when flushing its buffer failed, so flush here;
        // it syncs too, but does not say when that fails.
        written = file.write(data.data(), data.size()) == data.size() && file.flush()
            && ::fdatasync(file.handle()) == 0 && file.commit();
        if (!written)
            file.cancelWriting();
        // Closing an in-place file flushes what is left in its buffer, so the earlier content
        // is put back only once it is closed.
    }
    if (!written) {
        if (earlier)
            putBack(fileName, *earlier);
        if (made)
            ::unlink(QFile::encodeName(fileName).constData());
        throw writeFailure();
    }
    syncDirectoryOf(fileName);
}

namespace {

// A file changed less than this long ago may change again with the same times: the clock
// a file system stamps with moves in steps (of two seconds on FAT).
constexpr qint64 settleTimeNs = 3'000'000'000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The stamp of an open file; now is a moment no later than the one it was taken in.
FileStamp stampOf(int fd, qint64 now)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    FileStamp stamp;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    // A write after now gives the inode a change time of about now or later (the file
    // system's clock lags by its step): far enough before now, this one cannot come again.
    stamp.settled = stamp.changed <= now - settleTimeNs;
    return stamp;
}

qint64 nowNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

} // namespace

FileStamp fileStampOf(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat info;
    // Only regular files are opened: a device may act on being opened.
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const qint64 now = nowNs();
    // Opened, not only looked up, as a read would: a network file system checks its cached
    // times against the server's as a file is opened. Never waits, should a pipe have taken
    // the file's place meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const FileStamp stamp = stampOf(fd, now);
    ::close(fd);
    return stamp;
}

QByteArray readFileContents(const QString &fileName, FileStamp *stamp)
{
    QFile file(fileName);
    const qint64 now = stamp ? nowNs() : 0;
    // Only regular files: opening a pipe or a device could wait forever.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw openFailure(fileName);
    // Taken before the read, so that a write during it changes the stamp.
    if (stamp)
        *stamp = stampOf(file.handle(), now);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw openFailure(fileName);
    return data;
}

} // namespace kelvane
