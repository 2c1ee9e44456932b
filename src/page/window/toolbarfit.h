#pragma once

#include <QList>
#include <QObject>

class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace kelvane {

// Fits a page window's tool bar to its width, as mainstream browsers fit theirs: the
// address box is as wide as it was designed while that fits; a narrower bar narrows the
// box down to its least width, and then hands the buttons, from the right end, to a "››"
// menu at the bar's end. The box never goes, nor do the buttons kept; the gaps go with
// the buttons they follow. The bar's items all have fixed widths but the box's.
class ToolBarFit : public QObject
{
    Q_OBJECT

public:
    // box: the bar's item that holds the address box, its fixed width the width when it fits;
    // kept: the buttons that never leave the bar.
    ToolBarFit(QToolBar *bar, QWidget *box, const QList<QWidget *> &kept);

    // The least width the box narrows to before a button goes; a bar too narrow for it and
    // the kept buttons leaves the box what there is.
    static constexpr int leastBoxWidth = 120;

    QToolButton *moreButton() const { return m_more; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();
    void fillMenu();

    QToolBar *m_bar = nullptr;
    QWidget *m_box = nullptr;
    int m_boxWidth = 0;
    QList<QWidget *> m_kept;
    QToolButton *m_more = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace kelvane
