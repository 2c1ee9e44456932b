/*
 * Resizes a panel from a bar the user drags. A press makes or reuses a line widget over the
 * parent, mouse moves place it, and only a left release writes the width to the panel. The line
 * and the release go through the same width rule, so the line shows where the bar would land.
 * Positions are in the parent's coordinates, so the panel and the bar must share a parent.
 */
#include "page/controls/splitter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {
constexpr int snapSize = 30;
}

TSplitter::TSplitter(QWidget *panel, QWidget *parent) : QWidget(parent), m_panel(panel)
{
    setFixedWidth(6);
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
}

int TSplitter::panelWidthFor(int proposed, int available)
{
    // With 800 available, 900 gives 770, 31 stays 31 and 30 gives 0; with 60 or less available the
    // panel collapses whatever is proposed.
    int width = qMin(proposed, available - snapSize);
    if (width <= snapSize)
        width = 0;
    return qMax(width, 0);
}

void TSplitter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
}

int TSplitter::proposedWidth(const QPoint &position) const
{
    // Where the bar's left edge would go, as a width of the panel.
    const int barLeft = mapToParent(position).x() - m_pressOffset;
    const int available = parentWidget()->width() - width();
    return panelWidthFor(barLeft - m_panel->x(), available);
}

void TSplitter::moveLine(int panelWidth)
{
    m_line->setGeometry(m_panel->x() + panelWidth, y(), width(), height());
}

void TSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    m_dragging = true;
    // Where in the bar the press fell; proposedWidth() subtracts it, so the bar does not jump to
    // the pointer.
    m_pressOffset = event->position().toPoint().x();
    if (!m_line) {
        m_line = new QWidget(parentWidget());
        m_line->setObjectName(QStringLiteral("SplitterLine"));
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_line->setAutoFillBackground(true);
        QPalette pal = m_line->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Shadow));
        m_line->setPalette(pal);
    }
    moveLine(m_panel->width());
    m_line->show();
    m_line->raise();
    // The keyboard comes here for the drag, so that Escape can cancel it.
    m_previousFocus = QApplication::focusWidget();
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void TSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        moveLine(proposedWidth(event->position().toPoint()));
}

void TSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_panel->setFixedWidth(proposedWidth(event->position().toPoint()));
    endDrag();
}

void TSplitter::keyPressEvent(QKeyEvent *event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        // The panel's width is untouched until release, so nothing has to be restored, and the
        // release that follows finds m_dragging false.
        endDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSplitter::endDrag()
{
    m_dragging = false;
    if (m_line)
        m_line->hide();
    setFocusPolicy(Qt::NoFocus);
    // Null if that widget was deleted during the drag.
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    m_previousFocus = nullptr;
}
