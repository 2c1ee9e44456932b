#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class QLabel;
class TWebBrowser;

namespace kelvane {

// The zoom of one page window: in the steps mainstream browsers take, kept for the window
// whatever it goes to (the engine keeps a zoom per site and per render process), and shown
// for a moment over the page as its percentage.
class PageZoom : public QObject
{
    Q_OBJECT

public:
    PageZoom(TWebBrowser *browser, QObject *parent);

    // The steps, in percent, smallest first.
    static const QList<int> &steps();
    // The step after or before the zoom percent is at; the last or the first at the ends.
    static int stepUp(double percent);
    static int stepDown(double percent);
    // As the badge shows it: "125 %".
    static QString shown(int percent);

    int percent() const { return m_percent; }
    void zoomIn();
    void zoomOut();
    void reset();

private:
    void setPercent(int percent);
    // The page takes the window's zoom again, where the engine has changed it.
    void keep();
    void showBadge();

    TWebBrowser *m_browser = nullptr;
    QLabel *m_badge = nullptr;
    QTimer m_badgeTime;
    int m_percent = 100;
};

} // namespace kelvane
