#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class TWebBrowser;

namespace kelvane {

// The zoom of one page window: in the steps mainstream browsers take, kept for the window
// whatever it goes to, and shown for a moment over the page as its percentage. A zoom set
// on the page is the page's own: the engine gives it again to each render process the
// page moves to, and no other page shows it, not even one of the same site.
class PageZoom : public QObject
{
    Q_OBJECT

public:
    PageZoom(TWebBrowser *browser, QObject *parent);

    // The step after or before the zoom percent is at; the last or the first at the ends.
    static int stepUp(double percent);
    static int stepDown(double percent);
    // As the badge shows it: "125 %".
    static QString shown(int percent);

    void zoomIn();
    void zoomOut();
    void reset();

private:
    void setPercent(int percent);
    void showBadge(int percent);

    TWebBrowser *m_browser = nullptr;
    QLabel *m_badge = nullptr;
    QTimer m_badgeTime;
};

} // namespace kelvane
