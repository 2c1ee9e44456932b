#pragma once

#include <QListView>

namespace kelvane {

// A page window's bookmarks panel: one row per bookmark, where only the left
// button selects and every left-button release is reported, wherever it falls.
class BookmarkPanel : public QListView
{
    Q_OBJECT

public:
    explicit BookmarkPanel(QWidget *parent = nullptr);

    // The selected row, or -1: not the current row, which the list makes row 0 on focus.
    int selectedRow() const;

Q_SIGNALS:
    void mouseUp(Qt::MouseButton button, const QPoint &position);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Whether the button may select; any other only takes the focus.
    bool selectsWith(const QMouseEvent *event);
};

} // namespace kelvane
