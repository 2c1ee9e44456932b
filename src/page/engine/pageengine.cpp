#include "page/engine/pageengine.h"

#include "page/files/downloadswindow.h"
#include "page/window/pagewindow.h"

#include <QQuickWindow>

namespace kelvane {

PageEngine::PageEngine() = default;

PageEngine::~PageEngine() = default;

PageWindow *PageEngine::createPageWindow(const PageContext &context)
{
    // A download goes from the page to the downloads window within the engine.
    PageContext withDownloads = context;
    if (!withDownloads.downloads)
        withDownloads.downloads = [this] { return downloadsWindow(); };
    return new TMDIChild(withDownloads);
}

DownloadsWindow *PageEngine::downloadsWindow()
{
    if (!m_downloads)
        m_downloads = std::make_unique<DownloadsWindow>();
    return m_downloads.get();
}

void PageEngine::prepare()
{
    // Making the profile starts Chromium itself, the most of a first page window.
    m_browser.profile();
}

BrowserEngine *makeBrowserEngine()
{
    // What Qt WebEngine sets itself when linked into the program; loaded later, it
    // leaves it to the program. Its views draw with OpenGL only.
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGLRhi)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    return new PageEngine;
}

} // namespace kelvane
