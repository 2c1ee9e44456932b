#include "page/engine/pageengine.h"

#include "browser/chromium.h"
#include "browser/profile.h"
#include "page/files/downloadswindow.h"
#include "page/window/pagewindow.h"
#include "ui/icons.h"

#include <QQuickWindow>

#include <memory>

namespace kelvane {
namespace {

class PageEngine : public BrowserEngine
{
public:
    PageWindow *createPageWindow(const PageContext &context) override
    {
        return new TMDIChild(context);
    }

    DownloadsWindow *downloadsWindow() override
    {
        if (!m_downloads)
            m_downloads = std::make_unique<DownloadsWindow>();
        return m_downloads.get();
    }

    DownloadsWindow *madeDownloadsWindow() const override { return m_downloads.get(); }

    void prepare() override
    {
        // Making the profile starts the engine itself, the most of a first page window.
        if (engineMayStart())
            browserProfile();
        // Its toolbar's pictures are this library's own.
        chooseIconSet();
    }

private:
    // Goes with the engine, after every page window: it cancels the downloads still running.
    std::unique_ptr<DownloadsWindow> m_downloads;
};

} // namespace

BrowserEngine *makeBrowserEngine()
{
    // What Qt WebEngine sets itself when linked into the program; loaded later, it
    // leaves it to the program. Its views draw with OpenGL only.
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGLRhi)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    return new PageEngine;
}

} // namespace kelvane
