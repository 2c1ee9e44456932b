#pragma once

// The order of a sorted line list is the system's collation, which Qt reads from the
// environment once per process, and early: a library the engine brings (Qt Quick) asks
// for the locale while it loads, before main runs. A test that states Russian orders
// calls collateAsRussian() first thing in main, which starts the test again under
// LC_COLLATE=ru_RU.UTF-8 unless it runs under it already. Only the collation: the
// messages, numbers and file names of the test stay the user's.

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace kelvane::test {

inline void collateAsRussian()
{
    constexpr char russian[] = "ru_RU.UTF-8";
    // LC_ALL would outrank LC_COLLATE.
    if (qgetenv("LC_COLLATE") == russian && !qEnvironmentVariableIsSet("LC_ALL"))
        return;
    qunsetenv("LC_ALL");
    qputenv("LC_COLLATE", russian);
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QByteArrayList arguments;
    if (cmdline.open(QIODevice::ReadOnly))
        arguments = cmdline.readAll().split('\0');
    if (!arguments.isEmpty() && arguments.constLast().isEmpty())
        arguments.removeLast();
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (argv.size() > 1)
        ::execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "cannot start the test again with LC_COLLATE=%s\n", russian);
    std::exit(1);
}

} // namespace kelvane::test
