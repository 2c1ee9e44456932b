#include "page/window/pagezoom.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"

#include <QLabel>
#include <QList>

namespace kelvane {

namespace {

// How long the badge stays after the last change.
constexpr int badgeTime = 1500;

// The steps, in percent, smallest first: the same as mainstream browsers'.
const QList<int> &steps()
{
    static const QList<int> percents { 25,  33,  50,  67,  75,  80,  90,  100, 110,
                                       125, 150, 175, 200, 250, 300, 400, 500 };
    return percents;
}

} // namespace

int PageZoom::stepUp(double percent)
{
    for (int step : steps()) {
        if (step > percent + 0.5)
            return step;
    }
    return steps().constLast();
}

int PageZoom::stepDown(double percent)
{
    const QList<int> &all = steps();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (*it < percent - 0.5)
            return *it;
    }
    return all.constFirst();
}

QString PageZoom::shown(int percent)
{
    return QStringLiteral("%1 %").arg(percent);
}

PageZoom::PageZoom(TWebBrowser *browser, QObject *parent) : QObject(parent), m_browser(browser)
{
    m_badge = new QLabel(browser);
    m_badge->setObjectName(QStringLiteral("ZoomBadge"));
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(40, 40, 40, 200); color: white;"
                       " border-radius: 4px; padding: 4px 10px; }"));
    m_badge->hide();
    m_badgeTime.setSingleShot(true);
    m_badgeTime.setInterval(badgeTime);
    connect(&m_badgeTime, &QTimer::timeout, m_badge, &QWidget::hide);
}

// From where the page is: the engine's own Ctrl+wheel moves it by ten points, off the steps.
void PageZoom::zoomIn()
{
    setPercent(stepUp(m_browser->page()->zoomFactor() * 100));
}

void PageZoom::zoomOut()
{
    setPercent(stepDown(m_browser->page()->zoomFactor() * 100));
}

void PageZoom::reset()
{
    setPercent(100);
}

void PageZoom::setPercent(int percent)
{
    m_browser->page()->setZoomFactor(percent / 100.0);
    showBadge(percent);
}

void PageZoom::showBadge(int percent)
{
    m_badge->setText(shown(percent));
    m_badge->adjustSize();
    // At the top right of the page, clear of its edge.
    const QRect view = m_browser->rect();
    m_badge->move(view.right() - m_badge->width() - 12, view.top() + 12);
    m_badge->raise();
    m_badge->show();
    m_badgeTime.start();
}

} // namespace kelvane
