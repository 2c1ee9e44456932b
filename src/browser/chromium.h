#pragma once

#include <QString>

namespace kelvane {

// False when the engine must not be started in this process: run as root with its sandbox
// on, Chromium ends the whole program at the first page (status 1, one line on standard
// error), with whatever the text window held. Checked once, before the first page; the
// program never switches the sandbox off itself.
bool engineMayStart();

// Why pages are not shown and what to do, told once: true to the first caller while the
// engine may not start, false to every later one and whenever it may.
bool takeEngineRefusal();
QString engineRefusalTitle();
QString engineRefusalText();

} // namespace kelvane
