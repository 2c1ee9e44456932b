#pragma once

#include <QObject>
#include <QPointer>

class QWebEngineFullScreenRequest;
class TWebBrowser;

namespace kelvane {

// A page that asks for the whole screen, as a video's button does: its view goes into a
// full-screen window of its own, and back into the page window when the page, Escape or
// the desktop ends it.
class PageFullScreen : public QObject
{
    Q_OBJECT

public:
    PageFullScreen(TWebBrowser *browser, QObject *parent);
    ~PageFullScreen() override;

    // Puts the view back, if it is full screen.
    void leave();

private:
    class FullScreen;

    void fullScreenRequested(QWebEngineFullScreenRequest request);

    QPointer<TWebBrowser> m_browser;
    FullScreen *m_fullScreen = nullptr;
};

} // namespace kelvane
