#include "core/linelist.h"

#include "core/codepage.h"
#include "core/failure.h"
#include "core/savefile.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kelvane {

namespace {

// The same for lines equal ignoring case: a hash of the folded characters (FNV-1a).
size_t keyOf(QByteArrayView line)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : line) {
        h ^= codepage::fold(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return size_t(h);
}

} // namespace

LineList::LineList(Order order, QObject *parent) : QAbstractListModel(parent), m_order(order)
{
    if (isSorted()) {
        // The user's own order, not the program's: the default locale is Russian for the
        // engine's sake, and would sort every list the Russian way.
        m_collator = std::make_unique<QCollator>(QLocale::system().collation());
        m_collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
}

LineList::~LineList() = default;

QList<QByteArray> LineList::splitLines(QByteArrayView data)
{
    // The data of an empty file may be a null pointer, which memchr must never get.
    if (data.isEmpty())
        return {};
    // Whatever follows a NUL is not part of the text.
    if (const void *nul = std::memchr(data.data(), 0, data.size()))
        data = data.first(static_cast<const char *>(nul) - data.data());

    // memchr is vectorised where a byte loop is not; each break is looked for once,
    // and its position kept until the line start passes it.
    const char *const begin = data.data();
    const qsizetype size = data.size();
    const auto next = [&](qsizetype from, char c) {
        const void *hit = std::memchr(begin + from, c, size - from);
        return hit ? static_cast<const char *>(hit) - begin : size;
    };
    QList<QByteArray> lines;
    qsizetype p = 0;
    qsizetype cr = -1;
    qsizetype lf = -1;
    while (p != size) {
        if (cr < p)
            cr = next(p, '\r');
        if (lf < p)
            lf = next(p, '\n');
        qsizetype q = std::min(cr, lf);
        lines.append(QByteArray(begin + p, q - p));
        if (q == size)
            break;
        // CR LF is one break; LF CR is two.
        if (begin[q++] == '\r' && q != size && begin[q] == '\n')
            ++q;
        p = q;
    }
    return lines;
}

QByteArray LineList::joinLines(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &line : lines) {
        out.append(line);
        out.append("\r\n", 2);
    }
    return out;
}

void LineList::load(const QString &fileName)
{
    QList<QByteArray> lines = splitLines(readFileContents(fileName));
    if (lines.size() > m_capacity)
        throw insertFailure();
    if (isSorted())
        sortLoaded(lines);
    beginResetModel();
    m_lines = std::move(lines);
    m_indexed = false;
    m_serials.clear();
    m_index.clear();
    endResetModel();
}

void LineList::buildIndex() const
{
    if (m_indexed)
        return;
    m_serials.resize(m_lines.size());
    m_index.clear();
    m_index.reserve(m_lines.size());
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        m_serials[i] = m_nextSerial++;
        m_index.insert(keyOf(m_lines[i]), m_serials[i]);
    }
    m_indexed = true;
}

QList<qsizetype> LineList::equalLines(QByteArrayView text) const
{
    buildIndex();
    QList<qsizetype> found;
    const size_t key = keyOf(text);
    auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return found;
    if (isSorted()) {
        // A sorted list's serials follow no order: its lines are gone through, which
        // only a list holding a line of the same key comes to.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (codepage::equalsIgnoringCase(m_lines[i], text))
                found.append(i);
        }
        return found;
    }
    for (; it != m_index.cend() && it.key() == key; ++it) {
        const auto at = std::lower_bound(m_serials.cbegin(), m_serials.cend(), it.value());
        const qsizetype i = at - m_serials.cbegin();
        if (codepage::equalsIgnoringCase(m_lines[i], text))
            found.append(i);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void LineList::sortLoaded(QList<QByteArray> &lines) const
{
    // A file that this program wrote is already in order: one pass proves it.
    QString previous;
    bool ordered = true;
    for (qsizetype i = 0; i < lines.size() && ordered; ++i) {
        QString current = codepage::decode(lines[i]);
        if (i > 0 && m_collator->compare(previous, current) > 0)
            ordered = false;
        previous = std::move(current);
    }
    if (ordered)
        return;

    // Equal lines keep their file order, as if each had been added in turn.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(lines.size());
    for (const QByteArray &line : lines)
        keys.push_back(m_collator->sortKey(codepage::decode(line)));
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
    QList<QByteArray> sorted;
    sorted.reserve(lines.size());
    for (const qsizetype i : order)
        sorted.append(std::move(lines[i]));
    lines = std::move(sorted);
}

void LineList::save(const QString &fileName, NewFileAccess access) const
{
    writeFileContents(fileName, joinLines(m_lines), WriteMode::Atomic, access);
}

const QByteArray &LineList::get(qsizetype index) const
{
    if (index < 0 || index >= m_lines.size())
        throw indexFailure(index);
    return m_lines[index];
}

void LineList::remove(qsizetype index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    beginRemoveRows({}, int(index), int(index));
    if (m_indexed) {
        m_index.remove(keyOf(m_lines[index]), m_serials[index]);
        m_serials.removeAt(index);
    }
    m_lines.removeAt(index);
    endRemoveRows();
}

void LineList::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    m_serials.clear();
    m_index.clear();
    endResetModel();
}

qsizetype LineList::sortedPosition(const QByteArray &line) const
{
    // After every line that compares equal, so that a list loaded in order stays in order.
    const QString key = codepage::decode(line);
    qsizetype low = 0;
    qsizetype high = m_lines.size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (m_collator->compare(codepage::decode(m_lines[mid]), key) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

qsizetype LineList::add(const QByteArray &line)
{
    if (m_lines.size() >= m_capacity)
        throw insertFailure();
    const qsizetype at = isSorted() ? sortedPosition(line) : m_lines.size();
    beginInsertRows({}, int(at), int(at));
    m_lines.insert(at, line);
    if (m_indexed) {
        m_serials.insert(at, m_nextSerial);
        m_index.insert(keyOf(line), m_nextSerial++);
    }
    endInsertRows();
    return at;
}

qsizetype LineList::addReplacing(const QByteArray &line)
{
    // From the end, so that a removal leaves the lines still to remove where they were.
    const QList<qsizetype> equal = equalLines(line);
    for (auto i = equal.crbegin(); i != equal.crend(); ++i)
        remove(*i);
    return add(line);
}

qsizetype LineList::find(QByteArrayView text) const
{
    const QList<qsizetype> equal = equalLines(text);
    return equal.isEmpty() ? -1 : equal.constFirst();
}

qsizetype LineList::findPrefix(QByteArrayView prefix) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QByteArray &line = m_lines[i];
        if (line.size() >= prefix.size()
            && codepage::equalsIgnoringCase(QByteArrayView(line).first(prefix.size()), prefix))
            return i;
    }
    return -1;
}

QByteArray LineList::valueOf(QByteArrayView name) const
{
    for (const QByteArray &line : m_lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && codepage::equalsIgnoringCase(QByteArrayView(line).first(eq), name))
            return line.mid(eq + 1);
    }
    return {};
}

int LineList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LineList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole))
        return {};
    return codepage::decode(m_lines[index.row()]);
}

} // namespace kelvane
