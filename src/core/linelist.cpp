#include "core/linelist.h"

#include "core/codepage.h"
#include "core/failure.h"
#include "core/savefile.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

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

// Calls take(line) for each line of data, by the line-file rules.
template<typename Take>
void forEachLine(QByteArrayView data, Take &&take)
{
    // The data of an empty file may be a null pointer, which memchr must never get.
    if (data.isEmpty())
        return;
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
    qsizetype p = 0;
    qsizetype cr = -1;
    qsizetype lf = -1;
    while (p != size) {
        if (cr < p)
            cr = next(p, '\r');
        if (lf < p)
            lf = next(p, '\n');
        qsizetype q = std::min(cr, lf);
        take(QByteArrayView(begin + p, q - p));
        if (q == size)
            break;
        // CR LF is one break; LF CR is two.
        if (begin[q++] == '\r' && q != size && begin[q] == '\n')
            ++q;
        p = q;
    }
}

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The collator's order of two lines, each decoded into a string kept for the next.
class LineCollation
{
public:
    explicit LineCollation(const QCollator *collator) : m_collator(collator) { }
    int compare(QByteArrayView a, QByteArrayView b)
    {
        codepage::decode(a, m_a);
        codepage::decode(b, m_b);
        return m_collator->compare(m_a, m_b);
    }

private:
    const QCollator *m_collator;
    QString m_a, m_b;
};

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
    QList<QByteArray> lines;
    forEachLine(data, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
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

void LineList::load(const QString &fileName, FileStamp *stamp)
{
    std::vector<qsizetype> from;
    QList<QByteArray> lines = takeLines(readFileContents(fileName, stamp), from);
    if (lines.size() > m_capacity)
        throw insertFailure();
    const bool ordered = isSorted() && sortLoaded(lines, from);
    beginResetModel();
    m_lines = std::move(lines);
    m_ordered = ordered;
    ++m_revision;
    m_indexed = false;
    m_serials.clear();
    m_index.clear();
    endResetModel();
}

QList<QByteArray> LineList::takeLines(QByteArrayView data, std::vector<qsizetype> &from) const
{
    // A file read again mostly holds the lines the list holds, in the same order: each such
    // line is shared with the list rather than made anew, and from tells where it stood
    // there (-1: nowhere). The list is followed in step with the file, the step found again
    // past a line that only one of them holds; for a sorted list in order, by the collation,
    // as two sorted lists merge. A file that shares little with the list soon ends that.
    const QList<QByteArray> &held = m_lines;
    qsizetype merges = isSorted() && m_ordered ? 64 + held.size() / 32 : 0;
    std::optional<LineCollation> collation;
    if (merges > 0)
        collation.emplace(m_collator.get());
    QList<QByteArray> lines;
    lines.reserve(held.size());
    from.reserve(held.size());
    qsizetype j = 0;
    forEachLine(data, [&](QByteArrayView line) {
        qsizetype at = -1;
        while (j < held.size()) {
            if (sameBytes(held[j], line)) {
                at = j++;
                break;
            }
            if (j + 1 < held.size() && sameBytes(held[j + 1], line)) {
                at = j + 1;
                j += 2;
                break;
            }
            if (merges == 0)
                break;
            --merges;
            // The file's line comes first: the list lacks it. Else the file lacks the list's.
            if (collation->compare(line, held[j]) <= 0)
                break;
            ++j;
        }
        lines.append(at >= 0 ? held[at] : line.toByteArray());
        from.push_back(at);
    });
    return lines;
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

bool LineList::sortLoaded(QList<QByteArray> &lines, const std::vector<qsizetype> &from) const
{
    // A file that this program wrote is already in order: one pass proves it. Two lines
    // that stood in this order in the list need no comparing, when the list was in order.
    QString previous;
    QString current;
    bool decoded = false; // previous holds line i - 1
    bool ordered = true;
    for (qsizetype i = 1; i < lines.size() && ordered; ++i) {
        if (m_ordered && from[i - 1] >= 0 && from[i - 1] <= from[i]) {
            decoded = false;
            continue;
        }
        if (!decoded)
            codepage::decode(lines[i - 1], previous);
        codepage::decode(lines[i], current);
        ordered = m_collator->compare(previous, current) <= 0;
        std::swap(previous, current);
        decoded = true;
    }
    if (ordered)
        return true;

    // Equal lines keep their file order, as if each had been added in turn.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(lines.size());
    QString text;
    for (const QByteArray &line : lines) {
        codepage::decode(line, text);
        keys.push_back(m_collator->sortKey(text));
    }
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
    // Each line made anew in its place: a pass through the list, as a save makes, then reads
    // memory in order, as it does through this list's later loads, which keep these lines.
    QList<QByteArray> sorted;
    sorted.reserve(lines.size());
    for (const qsizetype i : order)
        sorted.append(QByteArray(lines[i].constData(), lines[i].size()));
    lines = std::move(sorted);
    return false;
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
    ++m_revision;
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
    m_ordered = true;
    ++m_revision;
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
    ++m_revision;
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
