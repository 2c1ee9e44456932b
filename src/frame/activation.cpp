#include "frame/activation.h"

#include "ui/browserengine.h"

#include <QApplication>
#include <QDialog>

namespace kelvane {

ActivationTracker::ActivationTracker(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &ActivationTracker::focusChanged);
}

void ActivationTracker::activated(PageWindow *page)
{
    // Showing the new window has usually moved the focus into it already.
    if (m_last == page)
        return;
    // Made from another of the program's windows (Ctrl+N in the text window), it
    // does not hold the focus: the focus coming to it later activates it again.
    // Right after a dialog closed, no window or the closed dialog is active: the
    // frame's activation is on its way back, and that is no activation.
    QWidget *active = QApplication::activeWindow();
    const bool elsewhere = active && active != page->window() && active->isVisible()
        && !qobject_cast<QDialog *>(active);
    if (!elsewhere)
        m_last = page;
    page->FormActivate();
}

void ActivationTracker::focusChanged(QWidget *, QWidget *now)
{
    // Qt reports "no focus" for a moment between two of our windows.
    if (!now)
        return;
    QWidget *top = now->window();
    if (top->windowType() == Qt::Popup || QApplication::activePopupWidget()
        || QApplication::activeModalWidget() || top->isModal() || qobject_cast<QDialog *>(top))
        return;

    QWidget *window = top;
    PageWindow *page = nullptr;
    for (QWidget *w = now; w; w = w->parentWidget()) {
        if ((page = dynamic_cast<PageWindow *>(w))) {
            window = page;
            break;
        }
    }
    // A page window that has just closed is another window too: its pointer is null.
    const bool cameFromElsewhere = m_last != window;
    m_last = window;
    if (page && cameFromElsewhere)
        page->FormActivate();
}

} // namespace kelvane
