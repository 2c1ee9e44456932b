#include "core/bookmarkfile.h"

#include "core/failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <unistd.h>

namespace kelvane {

BookmarkFile::BookmarkFile() = default;

BookmarkFile::BookmarkFile(QString fileName) : m_fileName(std::move(fileName))
{
}

QString BookmarkFile::defaultFileName()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/pages.kvn");
}

QString BookmarkFile::fileName() const
{
    return m_fileName.isEmpty() ? defaultFileName() : m_fileName;
}

void BookmarkFile::reload() noexcept
{
    try {
        const QString file = fileName();
        // Every page window reloads as it is activated: most find the list they hold.
        if (m_loaded.settled && m_list.revision() == m_loadedRevision && file == m_loadedFrom
            && fileStampOf(file) == m_loaded)
            return;
        m_loaded = {};
        FileStamp stamp;
        m_list.load(file, &stamp);
        m_loadedFrom = file;
        m_loaded = stamp;
        m_loadedRevision = m_list.revision();
    } catch (...) {
        // No bookmark file yet, or an unreadable one: the list stays as it is.
    }
}

qsizetype BookmarkFile::add(const QByteArray &address)
{
    const qsizetype at = m_list.addReplacing(address);
    save();
    return at;
}

void BookmarkFile::remove(qsizetype row)
{
    m_list.remove(row);
}

void BookmarkFile::clear()
{
    m_list.clear();
    save();
}

void BookmarkFile::save() const
{
    const QString file = fileName();
    // A bookmark file that is there but may not be read holds bookmarks this list
    // never showed: writing it over them would lose them.
    if (QFileInfo::exists(file) && ::access(QFile::encodeName(file).constData(), R_OK) != 0)
        throw createFailure(file);
    // Which pages someone keeps is theirs alone to read.
    m_list.save(file, NewFileAccess::OwnerOnly);
}

} // namespace kelvane
