#include "page/zoom.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"

#include <QLabel>
#include <QWebEngineView>

#include <cmath>

namespace kelvane {

namespace {

// How long the badge stays after the last change.
constexpr int badgeTime = 1500;

double factorOf(int percent)
{
    return percent / 100.0;
}

} // namespace

const QList<int> &PageZoom::steps()
{
    static const QList<int> percents { 25,  33,  50,  67,  75,  80,  90,  100, 110,
                                       125, 150, 175, 200, 250, 300, 400, 500 };
    return percents;
}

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

    WebPage *page = browser->page();
    // Each new document, and each new render process, may come with the site's zoom.
    connect(page, &QWebEnginePage::urlChanged, this, &PageZoom::keep);
    connect(page, &QWebEnginePage::loadFinished, this, &PageZoom::keep);
}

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
    m_percent = percent;
    m_browser->page()->setZoomFactor(factorOf(percent));
    showBadge();
}

void PageZoom::keep()
{
    const double wanted = factorOf(m_percent);
    if (std::abs(m_browser->page()->zoomFactor() - wanted) > 0.001)
        m_browser->page()->setZoomFactor(wanted);
}

void PageZoom::showBadge()
{
    m_badge->setText(shown(m_percent));
    m_badge->adjustSize();
    // At the top right of the page, clear of its edge.
    const QRect view = m_browser->rect();
    m_badge->move(view.right() - m_badge->width() - 12, view.top() + 12);
    m_badge->raise();
    m_badge->show();
    m_badgeTime.start();
}

} // namespace kelvane
