#pragma once

// The memory of a process and of every process it started, from /proc: the program and
// the web engine's helper processes. Figures only; nothing here judges them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>

#include <sys/types.h>

namespace kelvane::test {

// The process first, then every descendant of it.
inline QList<pid_t> processTree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(pid_t(fields[1].toInt()), pid);
    }
    QList<pid_t> tree { root };
    for (qsizetype i = 0; i < tree.size(); ++i) {
        const auto range = children.equal_range(tree[i]);
        for (auto it = range.first; it != range.second; ++it)
            tree.append(it->second);
    }
    return tree;
}

// Of one process, in KiB: the proportional set size (shared pages split among the
// processes that map them, so other programs running the same libraries lower it)
// and the unique set size (pages no other process maps). -1 when it is gone.
// The unique set counts the pages of a library that no other process has touched at
// the moment: it moves by tens of megabytes as the engine's helpers come and go. The
// private dirty pages are those the process wrote itself (its heaps, its stacks): they
// stay put.
struct ProcessMemory
{
    long pss = -1;
    long uss = -1;
    long privateDirty = -1;
};

inline ProcessMemory processMemory(pid_t pid)
{
    ProcessMemory m;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return m;
    const auto value = [](const QByteArray &line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    };
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            m.pss = value(line);
        else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            m.uss = std::max(m.uss, 0L) + value(line);
        if (line.startsWith("Private_Dirty:"))
            m.privateDirty = value(line);
    }
    return m;
}

} // namespace kelvane::test
