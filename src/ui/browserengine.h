#pragma once

// What the frame knows of the page windows. They, and everything else that needs
// Qt WebEngine, live in the browser engine, which the program loads only once its
// frame is on screen; the frame reaches them through these classes alone.

#include <QMdiSubWindow>

#include <functional>
#include <optional>

class TMDIChild;

namespace kelvane {

class DownloadsWindow;
class LineList;

// One browsing window as the frame sees it.
class PageWindow : public QMdiSubWindow
{
public:
    using QMdiSubWindow::QMdiSubWindow;

    // Runs when the keyboard focus comes to this window from another window of the program.
    virtual void FormActivate() = 0;
    // Goes to the address in this window, as if typed; throws kelvane::Failure
    // for an address that cannot be gone to.
    virtual void navigate(const QString &address) = 0;
    virtual void setStatusText(const QString &text) = 0;
    // Called by the frame as it goes full screen around this window, and back: the page
    // alone is shown, without the bars.
    virtual void setFullScreenPage(bool on) = 0;
    // The window as its own class knows it, for those that know that class: the frame
    // hands it on without converting it itself, which would bind it to the engine.
    virtual TMDIChild *self() = 0;
};

// What a page window is handed by the frame that makes it.
struct PageContext
{
    const LineList *settings = nullptr;
    // Runs the shared open dialog; the chosen name, or nothing when cancelled.
    std::function<std::optional<QString>()> openDialog;
    // Makes a new page window for a link or script that asks for one.
    std::function<TMDIChild *()> newPageWindow;
    // The text window's two commands: show a file's text, save a file's text elsewhere.
    std::function<void(const QString &fileName)> showAsText;
    std::function<void(const QString &fileName)> saveAsText;
    // Where the downloads the user accepts are shown, asked for at the first one;
    // without it, nowhere. The engine gives its own to the windows it makes.
    std::function<DownloadsWindow *()> downloads;
    // Puts the frame full screen around this window (F11), or everything back as it was.
    std::function<void(PageWindow *)> toggleFullScreen;
};

// The browser engine: makes the page windows and keeps what they share.
class BrowserEngine
{
public:
    virtual ~BrowserEngine() = default;

    virtual PageWindow *createPageWindow(const PageContext &context) = 0;
    // The downloads window, made at the first download and kept with the engine; null
    // before.
    virtual DownloadsWindow *madeDownloadsWindow() const = 0;
    // Starts what the first page window would otherwise wait for, when nothing else is
    // to be done.
    virtual void prepare() = 0;
};

// The name of the function the engine's library makes its engine with.
inline constexpr char browserEngineEntry[] = "kelvaneBrowserEngine";
using BrowserEngineFactory = BrowserEngine *(*)();

// The engine linked into the program, where one is (the tests, the benchmarks and the
// tools): registered before main runs; null in the program itself, which loads it.
void setLinkedBrowserEngine(BrowserEngineFactory factory);
BrowserEngineFactory linkedBrowserEngine();

} // namespace kelvane
