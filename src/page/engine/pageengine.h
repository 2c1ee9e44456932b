#pragma once

#include "ui/browserengine.h"

namespace kelvane {

// The engine the program loads once its frame is on screen, or links in.
BrowserEngine *makeBrowserEngine();

} // namespace kelvane
