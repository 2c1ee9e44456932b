#include "page/window/drawinghold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>

#include <utility>

namespace kelvane {

DrawingHold::DrawingHold(QMdiSubWindow *window) : QObject(window), m_window(window)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &DrawingHold::drawHeld);
    // The title bar learns of a new caption through this event, which is held here.
    window->installEventFilter(this);
}

void DrawingHold::hold(QWidget *widget)
{
    if (widget->updatesEnabled()) {
        widget->setUpdatesEnabled(false);
        m_held << widget;
    }
    drawSoon();
}

void DrawingHold::setCaption(const QString &caption)
{
    m_holdingCaption = true;
    m_window->setWindowTitle(caption);
    m_holdingCaption = false;
}

void DrawingHold::holdText(QLabel *label, const QString &text)
{
    m_textLabel = label;
    m_text = text;
    drawSoon();
}

void DrawingHold::dropText()
{
    m_textLabel = nullptr;
    m_text.clear();
}

bool DrawingHold::eventFilter(QObject *watched, QEvent *event)
{
    // The frame is about to be drawn anyway: what is held is drawn in the same pass. The
    // frame is watched by this object of its own, for the page window may watch it for
    // Qt's purposes too.
    if (watched == m_drawnWith && event->type() == QEvent::UpdateRequest) {
        drawHeld();
        return false;
    }
    if (watched == m_window && event->type() == QEvent::WindowTitleChange && m_holdingCaption) {
        m_captionHeld = true;
        drawSoon();
        return true;
    }
    return false;
}

void DrawingHold::drawSoon()
{
    if (m_timer->isActive())
        return;
    m_timer->start();
    m_drawnWith = m_window->window();
    if (m_drawnWith != m_window)
        m_drawnWith->installEventFilter(this);
}

void DrawingHold::drawHeld()
{
    m_timer->stop();
    if (m_drawnWith && m_drawnWith != m_window)
        m_drawnWith->removeEventFilter(this);
    m_drawnWith = nullptr;
    if (m_textLabel)
        std::exchange(m_textLabel, nullptr)->setText(std::exchange(m_text, QString()));
    // Updates enabled again repaint the widget.
    for (const QPointer<QWidget> &widget : std::exchange(m_held, {})) {
        if (widget)
            widget->setUpdatesEnabled(true);
    }
    if (m_captionHeld) {
        m_captionHeld = false;
        QEvent change(QEvent::WindowTitleChange);
        QCoreApplication::sendEvent(m_window, &change);
    }
}

} // namespace kelvane
