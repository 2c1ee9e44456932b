#pragma once

#include "browser/browser.h"
#include "ui/browserengine.h"

#include <memory>

namespace kelvane {

// The engine the program loads once its frame is on screen, or links in: it makes the
// page windows and owns what they share, the Browser (the profile and its downloads, what
// the program remembers) and the downloads window. Made before the first page window, it
// goes after the last one.
class PageEngine : public BrowserEngine
{
public:
    PageEngine();
    ~PageEngine() override;

    PageWindow *createPageWindow(const PageContext &context) override;
    // Made at the first download.
    DownloadsWindow *downloadsWindow();
    DownloadsWindow *madeDownloadsWindow() const override { return m_downloads.get(); }
    void prepare() override;

    Browser &browser() { return m_browser; }

private:
    Browser m_browser;
    // Goes before the Browser, after every page window: it cancels the downloads still
    // running, which the profile holds.
    std::unique_ptr<DownloadsWindow> m_downloads;
};

// The same, for the library's entry point and the linked engine's registration.
BrowserEngine *makeBrowserEngine();

} // namespace kelvane
