#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvane {

// Whether the engine's sandbox is switched off, read as Qt WebEngine and Chromium read it:
// QTWEBENGINE_DISABLE_SANDBOX set (to anything, empty included), or a "no-sandbox" switch
// among the engine's arguments: QTWEBENGINE_CHROMIUM_FLAGS when that is set (the program's
// own arguments are then not passed on), else the program's arguments after its name.
bool sandboxSwitchedOff(bool disableVariableSet, const std::optional<QString> &chromiumFlags,
                        const QStringList &programArguments);

} // namespace kelvane
