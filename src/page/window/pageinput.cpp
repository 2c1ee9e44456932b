#include "page/window/pageinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineView>

#include <utility>

namespace kelvane {

PageInput::PageInput(QWebEngineView *view, std::function<void()> pressed, QObject *parent)
    : QObject(parent), m_view(view), m_pressed(std::move(pressed))
{
    view->installEventFilter(this);
    followSurface();
}

void PageInput::followSurface()
{
    QWidget *now = m_view ? m_view->focusProxy() : nullptr;
    if (now == m_surface)
        return;
    if (m_surface)
        m_surface->removeEventFilter(this);
    m_surface = now;
    if (now)
        now->installEventFilter(this);
}

bool PageInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // The view sets its new surface as its focus proxy only after taking it in.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, &PageInput::followSurface, Qt::QueuedConnection);
        return false;
    }
    if (watched != m_surface)
        return false;
    bool counts = false;
    if (event->type() == QEvent::MouseButtonPress)
        counts = true;
    else if (event->type() == QEvent::KeyPress)
        counts = static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape;
    // A press gives the surface the keyboard first; a window in the background that the
    // press did not bring forward has not been acted in.
    if (counts && m_surface->window()->isActiveWindow() && QApplication::focusWidget() == m_surface
        && m_pressed)
        m_pressed();
    return false;
}

} // namespace kelvane
