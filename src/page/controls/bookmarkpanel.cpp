#include "page/controls/bookmarkpanel.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace kelvane {

namespace {

// Every bookmark row is 13 pixels high, whatever the font.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), 13 };
    }
};

} // namespace

BookmarkPanel::BookmarkPanel(QWidget *parent) : QListView(parent)
{
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFixedWidth(169);
    setBackgroundRole(QPalette::Midlight);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Midlight));
    setPalette(pal);
}

int BookmarkPanel::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool BookmarkPanel::selectsWith(const QMouseEvent *event)
{
    // Only the left button selects: a right or middle click must not pick
    // the entry that "Удалить закладку" removes.
    if (event->button() == Qt::LeftButton)
        return true;
    setFocus(Qt::MouseFocusReason);
    return false;
}

void BookmarkPanel::mousePressEvent(QMouseEvent *event)
{
    if (selectsWith(event))
        QListView::mousePressEvent(event);
}

void BookmarkPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (selectsWith(event))
        QListView::mouseDoubleClickEvent(event);
}

void BookmarkPanel::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseUp(event->button(), event->position().toPoint());
    QListView::mouseReleaseEvent(event);
}

} // namespace kelvane
