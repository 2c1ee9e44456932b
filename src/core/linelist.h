#pragma once

#include "core/savefile.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QMultiHash>

#include <limits>
#include <memory>
#include <vector>

namespace kelvane {

// An ordered list of 8-bit lines, the content of the settings, the address
// history and the bookmarks. It is a model, so the box or list that shows it
// shows the list itself, not a copy.
class LineList : public QAbstractListModel
{
    Q_OBJECT

public:
    // Sorted: ignoring letter case, in the order of the system's collation (LC_COLLATE).
    enum class Order { Unsorted, Sorted };

    explicit LineList(Order order = Order::Unsorted, QObject *parent = nullptr);
    ~LineList() override;

    bool isSorted() const { return m_order == Order::Sorted; }
    // Counts the changes of the content: at the same revision, the list holds the same lines.
    quint64 revision() const { return m_revision; }

    // Replaces the content with the lines of the file; on failure the content stays. With
    // stamp, also the stamp of the file that was read (see readFileContents()).
    void load(const QString &fileName, FileStamp *stamp = nullptr);
    // Writes every line followed by CR LF; atomic, see writeFileContents().
    void save(const QString &fileName, NewFileAccess access = NewFileAccess::Umask) const;

    qsizetype count() const { return m_lines.size(); }
    const QByteArray &get(qsizetype index) const;
    void remove(qsizetype index); // outside the list: nothing happens
    void clear();
    qsizetype add(const QByteArray &line); // the index where the line went
    // Adds line after removing every line equal to it, letter case ignored.
    qsizetype addReplacing(const QByteArray &line);
    qsizetype find(QByteArrayView text) const;
    // The first line that begins with prefix, letter case ignored (inline completion).
    qsizetype findPrefix(QByteArrayView prefix) const;
    QByteArray valueOf(QByteArrayView name) const;

    const QList<QByteArray> &lines() const { return m_lines; }

    // How many lines the list can hold; the views over it count rows in int.
    void setCapacity(qsizetype capacity) { m_capacity = capacity; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The line-file rules, for whoever needs them without a list.
    static QList<QByteArray> splitLines(QByteArrayView data);
    static QByteArray joinLines(const QList<QByteArray> &lines);

private:
    qsizetype sortedPosition(const QByteArray &line) const;
    QList<QByteArray> takeLines(QByteArrayView data, std::vector<qsizetype> &from) const;
    bool sortLoaded(QList<QByteArray> &lines, const std::vector<qsizetype> &from) const;
    // Where the lines equal to text ignoring case stand, in ascending order.
    QList<qsizetype> equalLines(QByteArrayView text) const;
    void buildIndex() const;

    Order m_order;
    QList<QByteArray> m_lines;
    quint64 m_revision = 0;
    // A sorted list's lines are known to compare in order pair by pair: so after a load that
    // found the file in order, and after every add from then on; not after sorting by keys,
    // which Qt's C locale orders otherwise than it compares.
    bool m_ordered = true;
    // Lines equal ignoring case share a key, so that a line's equals are found without
    // going through the list. Made at the first search, kept up to date from then on,
    // and dropped as a file is loaded. Each line has a serial number, in m_serials beside
    // it; as an unsorted list only ever adds at its end, the serials rise along it, and
    // where a line stands is found from its serial.
    mutable bool m_indexed = false;
    mutable QList<quint64> m_serials;
    mutable QMultiHash<size_t, quint64> m_index; // key -> serials of the lines with it
    mutable quint64 m_nextSerial = 0;
    qsizetype m_capacity = std::numeric_limits<int>::max();
    std::unique_ptr<QCollator> m_collator; // sorted lists only
};

} // namespace kelvane
