#pragma once

#include "core/linelist.h"
#include "core/savefile.h"

#include <QString>

namespace kelvane {

// The bookmarks: the sorted list a page window shows, and the file behind it
// beside the program. Each page window holds one; the file is what they share.
class BookmarkFile
{
public:
    // The file beside the program, worked out afresh at every use.
    BookmarkFile();
    // Another file, for a caller that keeps bookmarks elsewhere.
    explicit BookmarkFile(QString fileName);

    static QString defaultFileName();
    QString fileName() const;

    LineList &list() { return m_list; }
    const LineList &list() const { return m_list; }

    // Reads the file again; when it cannot be read the list stays as it is. A file and a
    // list both unchanged since the last load would give the list it holds: it stays too.
    void reload() noexcept;
    // Adds the address, in place of any entry equal to it ignoring letter case,
    // and writes the list; the list keeps the address when the write fails.
    // Returns where the address went.
    qsizetype add(const QByteArray &address);
    // Takes one entry off the list; the file is written at the next change.
    void remove(qsizetype row);
    // Empties the list and writes it.
    void clear();

private:
    // Throws rather than write over a file this list never held.
    void save() const;

    QString m_fileName; // empty: the default file
    LineList m_list { LineList::Order::Sorted };
    // What the last load read: the file, its stamp then, and the list's revision after it.
    QString m_loadedFrom;
    FileStamp m_loaded;
    quint64 m_loadedRevision = 0;
};

} // namespace kelvane
