// Built into the executables that link the engine in, in place of loading its library.

#include "page/engine/pageengine.h"

namespace {

const bool registered = [] {
    kelvane::setLinkedBrowserEngine(&kelvane::makeBrowserEngine);
    return true;
}();

} // namespace
