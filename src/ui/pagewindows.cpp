/*
 * Keeps one process-wide factory pointer, constant-initialised to null, so setting it before main
 * sticks.
 */
#include "ui/pagewindows.h"

namespace kelvane {
namespace {

BrowserEngineFactory linkedFactory = nullptr;

} // namespace

void setLinkedBrowserEngine(BrowserEngineFactory factory)
{
    linkedFactory = factory;
}

BrowserEngineFactory linkedBrowserEngine()
{
    return linkedFactory;
}

} // namespace kelvane
