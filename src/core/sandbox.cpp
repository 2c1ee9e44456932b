/*
 * Decides from values the caller has already gathered, reading no environment itself; the first
 * source present settles the answer, and both argument lists go through the same scan.
 */
#include "core/sandbox.h"

#include <QProcess>

namespace kelvane {
namespace {

// A switch is "--name", "-name" or either with "=value"; "--" ends the switches.
bool hasNoSandboxSwitch(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        const qsizetype dashes = argument.startsWith(QLatin1String("--")) ? 2
            : argument.startsWith(u'-')                                   ? 1
                                                                          : 0;
        if (dashes == 0)
            continue;
        const QStringView name = QStringView(argument).mid(dashes);
        // Without "=", indexOf() gives -1 and left(-1) keeps the whole name. The value is not
        // looked at, so "--no-sandbox=0" counts too.
        if (name.left(name.indexOf(u'=')) == QLatin1String("no-sandbox"))
            return true;
    }
    return false;
}

} // namespace

bool sandboxSwitchedOff(bool disableVariableSet, const std::optional<QString> &chromiumFlags,
                        const QStringList &programArguments)
{
    if (disableVariableSet)
        return true;
    if (chromiumFlags)
        return hasNoSandboxSwitch(QProcess::splitCommand(*chromiumFlags));
    // mid(1) skips the program's name and gives an empty list for an empty one.
    return hasNoSandboxSwitch(programArguments.mid(1));
}

} // namespace kelvane
