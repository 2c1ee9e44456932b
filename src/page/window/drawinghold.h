#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QLabel;
class QMdiSubWindow;
class QTimer;
class QWidget;

namespace kelvane {

// Once a page is shown, every repaint of the frame recomposes all of it: the changes a
// navigation makes to a page window are drawn together, with the frame's next repaint
// (the page's, as it loads) or a tenth of a second later at most, when nothing else is
// drawn, while what they hold is there at once for whoever reads it.
class DrawingHold : public QObject
{
public:
    explicit DrawingHold(QMdiSubWindow *window);

    // The widget is drawn again with what is held.
    void hold(QWidget *widget);
    // The window's caption: set at once, on its title bar with what is held.
    void setCaption(const QString &caption);
    // The label's text, set as what is held is drawn: once, however often it changes
    // before. The label's own text is the old one until then.
    void holdText(QLabel *label, const QString &text);
    // A held text is given up: the label's text is set at once from now on.
    void dropText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawSoon();
    void drawHeld();

    QMdiSubWindow *m_window = nullptr;
    QList<QPointer<QWidget>> m_held;
    bool m_holdingCaption = false;
    bool m_captionHeld = false;
    QPointer<QLabel> m_textLabel;
    QString m_text;
    QTimer *m_timer = nullptr;
    // The frame, watched for its next repaint.
    QPointer<QWidget> m_drawnWith;
};

} // namespace kelvane
