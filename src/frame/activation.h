#pragma once

#include <QObject>
#include <QPointer>

namespace kelvane {

class PageWindow;

// A page window is activated when the keyboard focus comes to it from another
// window of the program. Popups, modal boxes and other applications do not count,
// so coming back from them activates nothing.
class ActivationTracker : public QObject
{
    Q_OBJECT

public:
    explicit ActivationTracker(QObject *parent = nullptr);

    // A page window being created is activated at once; it counts as holding the
    // focus unless another window of the program is the active one.
    void activated(PageWindow *page);

private:
    void focusChanged(QWidget *old, QWidget *now);

    QPointer<QWidget> m_last;
};

} // namespace kelvane
