#include "savefile.h"

#include "failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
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

} // namespace

void writeFileContents(const QString &fileName, QByteArrayView data, WriteMode mode)
{
    const QFileInfo info(fileName);
    // A rename would happily replace a read-only file; creating it in place would not.
    if (fileName.isEmpty() || info.isDir()
        || (info.exists() && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0))
        throw createFailure(fileName);

    QSaveFile file(fileName);
    file.setDirectWriteFallback(mode == WriteMode::AllowDirectWrite);
    if (!file.open(QIODevice::WriteOnly))
        throw createFailure(fileName);
    // commit() would rename the file even when flushing its buffer failed, so flush here.
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        file.cancelWriting();
        throw writeFailure();
    }
    // commit() syncs too, but does not say when that fails.
    if (::fdatasync(file.handle()) != 0 || !file.commit())
        throw writeFailure();
    syncDirectoryOf(fileName);
}

QByteArray readFileContents(const QString &fileName)
{
    QFile file(fileName);
    // Only regular files: opening a pipe or a device could wait forever.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw openFailure(fileName);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw openFailure(fileName);
    return data;
}

} // namespace kelvane
