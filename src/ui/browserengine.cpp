#include "ui/browserengine.h"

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
