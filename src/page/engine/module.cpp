// The entry of the engine's library, which the program loads at run time.

#include "page/engine/pageengine.h"

extern "C" Q_DECL_EXPORT kelvane::BrowserEngine *kelvaneBrowserEngine()
{
    return kelvane::makeBrowserEngine();
}
