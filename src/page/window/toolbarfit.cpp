#include "page/window/toolbarfit.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace kelvane {

ToolBarFit::ToolBarFit(QToolBar *bar, QWidget *box, const QList<QWidget *> &kept)
    : QObject(bar), m_bar(bar), m_box(box), m_boxWidth(box->minimumWidth()), m_kept(kept)
{
    m_more = new QToolButton(bar);
    m_more->setObjectName(QStringLiteral("ToolBarMore"));
    m_more->setAccessibleName(QStringLiteral("Другие кнопки"));
    m_more->setAutoRaise(true);
    m_more->setFocusPolicy(Qt::NoFocus);
    m_more->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_more->setIcon(
        bar->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar));
    QStyleOptionToolBar option;
    option.initFrom(bar);
    m_more->setFixedWidth(
        bar->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, &option, bar));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("ToolBarMoreMenu"));
    m_more->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ToolBarFit::fillMenu);
    bar->addWidget(m_more)->setVisible(false);
    bar->installEventFilter(this);
}

bool ToolBarFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

void ToolBarFit::fit()
{
    enum class Kind { Button, Gap, Box };
    struct Item
    {
        QAction *action;
        QWidget *widget;
        Kind kind;
        bool shown;
    };
    QList<Item> items;
    QAction *moreAction = nullptr;
    for (QAction *action : m_bar->actions()) {
        QWidget *widget = m_bar->widgetForAction(action);
        if (widget == m_more)
            moreAction = action;
        else if (widget)
            items.append({ action, widget,
                           widget == m_box                           ? Kind::Box
                               : qobject_cast<QToolButton *>(widget) ? Kind::Button
                                                                     : Kind::Gap,
                           true });
    }
    // The buttons that may go, the right-most first.
    QList<qsizetype> going;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items[i].kind == Kind::Button && !m_kept.contains(items[i].widget))
            going.append(i);
    }

    const QMargins margins = m_bar->layout()->contentsMargins();
    const int room = m_bar->width() - margins.left() - margins.right();
    const int spacing = std::max(m_bar->layout()->spacing(), 0);
    // Leaves the gone right-most buttons off the bar, and each gap that no longer has a
    // shown button before it (since the gap before) or a shown item after it; gives the
    // width left for the box.
    const auto leave = [&](qsizetype gone) {
        for (qsizetype k = 0; k < going.size(); ++k)
            items[going[k]].shown = k >= gone;
        bool before = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].kind == Kind::Button) {
                before = before || items[i].shown;
            } else if (items[i].kind == Kind::Gap) {
                const auto after =
                    std::any_of(items.cbegin() + i + 1, items.cend(), [](const Item &item) {
                        return item.kind != Kind::Gap && item.shown;
                    });
                items[i].shown = before && after;
                before = false;
            }
        }
        int width = 0;
        int count = 0;
        for (const Item &item : std::as_const(items)) {
            if (item.kind != Kind::Box && item.shown) {
                width += item.widget->minimumWidth();
                ++count;
            }
        }
        if (gone > 0) {
            width += m_more->minimumWidth();
            ++count;
        }
        return room - width - spacing * count;
    };
    qsizetype gone = 0;
    int left = leave(0);
    while (left < leastBoxWidth && gone < going.size())
        left = leave(++gone);

    for (const Item &item : std::as_const(items)) {
        if (item.kind != Kind::Box && item.action->isVisible() != item.shown)
            item.action->setVisible(item.shown);
    }
    if (moreAction && moreAction->isVisible() != (gone > 0))
        moreAction->setVisible(gone > 0);
    const int boxWidth = std::clamp(left, 0, m_boxWidth);
    if (m_box->minimumWidth() != boxWidth || m_box->maximumWidth() != boxWidth) {
        m_box->setFixedWidth(boxWidth);
        for (QWidget *inside : m_box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            inside->resize(boxWidth, inside->height());
    }
}

void ToolBarFit::fillMenu()
{
    m_menu->clear();
    for (QAction *action : m_bar->actions()) {
        auto *button = qobject_cast<QToolButton *>(m_bar->widgetForAction(action));
        if (!button || button == m_more || action->isVisible())
            continue;
        // The button's hidden action has greyed it, so that it takes no click of its own:
        // its entry gives it the click it would have had on the bar.
        QAction *entry = m_menu->addAction(button->icon(), button->accessibleName());
        connect(entry, &QAction::triggered, button, [button] { Q_EMIT button->clicked(); });
    }
}

} // namespace kelvane
