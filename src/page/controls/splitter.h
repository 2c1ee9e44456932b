#pragma once

#include <QPointer>
#include <QWidget>

// The bar between the bookmarks panel and the page: dragging it moves a line
// with the mouse, and the panel takes the new width on release. Escape cancels.
class TSplitter : public QWidget
{
    Q_OBJECT

public:
    TSplitter(QWidget *panel, QWidget *parent);

    // The panel's width for a bar dropped at x: 30 pixels or less collapse it,
    // and the page keeps at least 30.
    static int panelWidthFor(int proposed, int available);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int proposedWidth(const QPoint &position) const;
    void moveLine(int panelWidth);
    void endDrag();

    QWidget *m_panel;
    QWidget *m_line = nullptr;
    bool m_dragging = false;
    int m_pressOffset = 0;
    QPointer<QWidget> m_previousFocus;
};
