#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWebEngineView;
class QWidget;

namespace kelvane {

// Tells of the user's own input in a page: a mouse button pressed in it, or a key pressed
// while it holds the keyboard, its window active. What browsers count as the user's
// activation of a page: Escape does not count, nor a move of the mouse or its wheel.
class PageInput : public QObject
{
public:
    PageInput(QWebEngineView *view, std::function<void()> pressed, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The view gets a new surface whenever the engine makes a new widget for the page.
    void followSurface();

    // Held as what they still are while the view is being destroyed.
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_surface;
    std::function<void()> m_pressed;
};

} // namespace kelvane
