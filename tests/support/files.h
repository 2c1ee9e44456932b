#pragma once

// Whole files in and out, what a directory holds, and a disk that fills up: what a
// test puts on disk and finds there.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace kelvane::test {

// The bytes of a file, or "(unreadable)" when it cannot be read, so that a comparison
// says so rather than compare with an empty file.
inline QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Replaces the file's contents with bytes; false when any of it was not written.
inline bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
}

// Everything in a directory, hidden files included: a failed save must leave no temporary file.
inline QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// From now on, writes past bytes fail as they do on a full disk (EFBIG) rather than end
// the process with SIGXFSZ; RLIM_INFINITY lifts the limit as far as the process may.
// False when it cannot.
inline bool limitFileSize(rlim_t bytes)
{
    rlimit limit {};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace kelvane::test
