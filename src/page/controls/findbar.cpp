#include "page/controls/findbar.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "ui/icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

namespace kelvane {
namespace {

// The field's colours while its text is nowhere in the page.
const QColor notFoundBase(0xff, 0x66, 0x66);
const QColor notFoundText(Qt::white);

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

FindBar::FindBar(TWebBrowser *browser, QWidget *parent) : QWidget(parent), m_browser(browser)
{
    setObjectName(QStringLiteral("FindBar"));
    // However much the bar holds, it never makes the window wider than it is: a narrow
    // window cuts it off at the right.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    hide();
}

void FindBar::build()
{
    // Made at its first use: a page window that never searches pays nothing for it.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 2);
    row->setSpacing(4);

    auto *label = new QLabel(QStringLiteral("Найти:"), this);
    label->setObjectName(QStringLiteral("FindLabel"));
    row->addWidget(label);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("FindField"));
    m_field->setAccessibleName(QStringLiteral("Найти"));
    m_field->setMinimumWidth(60);
    m_field->setMaximumWidth(220);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(m_field);
    row->addWidget(m_field, 10);

    // Clicked with the mouse, none of the bar's controls takes the focus from the field,
    // so that Enter goes on searching; Tab still reaches each.
    auto button = [this, row](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        row->addWidget(b);
        return b;
    };
    auto *previous = button("FindPrevious", QStringLiteral("Предыдущее совпадение"),
                            QStringLiteral("Предыдущее совпадение (Shift+F3)"));
    previous->setArrowType(Qt::UpArrow);
    auto *next = button("FindNext", QStringLiteral("Следующее совпадение"),
                        QStringLiteral("Следующее совпадение (F3)"));
    next->setArrowType(Qt::DownArrow);

    m_caseSensitive = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
    m_caseSensitive->setObjectName(QStringLiteral("FindCase"));
    m_caseSensitive->setFocusPolicy(Qt::TabFocus);
    row->addSpacing(4);
    row->addWidget(m_caseSensitive);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("FindCount"));
    m_count->setTextFormat(Qt::PlainText);
    // Room for what it usually says, so that the field does not move as the count changes.
    const QFontMetrics metrics = m_count->fontMetrics();
    m_count->setMinimumWidth(qMax(metrics.horizontalAdvance(QStringLiteral("Не найдено")),
                                  metrics.horizontalAdvance(QStringLiteral("888 из 888"))));
    row->addSpacing(4);
    row->addWidget(m_count);
    row->addStretch(1);

    auto *closeButton = button("FindClose", QStringLiteral("Закрыть"),
                               QStringLiteral("Закрыть панель поиска (Esc)"));
    closeButton->setIcon(themeIcon(QStringLiteral("window-close"), QStyle::SP_TitleBarCloseButton));
    closeButton->setIconSize(QSize(12, 12));

    // The arrows are as tall as the field, the close button square beside them.
    const int height = m_field->sizeHint().height();
    for (QToolButton *b : { previous, next, closeButton })
        b->setFixedSize(height, height);

    for (QWidget *w :
         std::initializer_list<QWidget *> { m_field, previous, next, m_caseSensitive, closeButton })
        w->installEventFilter(this);

    connect(m_field, &QLineEdit::textChanged, this,
            [this] { search(Direction::Forward, Session::New); });
    connect(m_caseSensitive, &QCheckBox::toggled, this,
            [this] { search(Direction::Forward, Session::Again); });
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::closeBar);
    // A count is about the page it was made in; the next search counts the new one.
    // The bar itself stays, as a browser's does.
    connect(m_browser->page(), &QWebEnginePage::loadStarted, this, [this] {
        ++m_request;
        clearResult();
    });
}

void FindBar::open()
{
    if (!m_browser->page())
        return; // no engine, nothing to search
    if (!m_field)
        build();
    const bool wasHidden = isHidden();
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Closing took the highlight away; the text left in the field is shown again.
    if (wasHidden)
        search(Direction::Forward, Session::Again);
}

void FindBar::findNext()
{
    if (isHidden())
        open();
    else
        search(Direction::Forward, Session::Continued);
}

void FindBar::findPrevious()
{
    if (isHidden())
        open();
    else
        search(Direction::Backward, Session::Continued);
}

void FindBar::closeBar()
{
    if (isHidden())
        return;
    ++m_request;
    m_browser->page()->findText(QString());
    clearResult();
    hide();
    m_browser->view()->setFocus(Qt::OtherFocusReason);
}

void FindBar::search(Direction direction, Session session)
{
    if (isHidden())
        return;
    const int request = ++m_request;
    QWebEnginePage *page = m_browser->page();
    const QString text = m_field->text();
    // An empty text ends the engine's search and its highlight, and leaves its last match
    // selected in the page; a search made again starts from that selection.
    if (text.isEmpty() || session == Session::Again)
        page->findText(QString());
    if (text.isEmpty()) {
        clearResult();
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (m_caseSensitive->isChecked())
        flags |= QWebEnginePage::FindCaseSensitively;
    QPointer<FindBar> self(this);
    auto show = [self, request](const QWebEngineFindTextResult &result) {
        if (self && self->m_request == request)
            self->showResult(result);
    };
    if (session != Session::Again) {
        if (direction == Direction::Backward)
            flags |= QWebEnginePage::FindBackward;
        page->findText(text, flags, show);
        return;
    }
    // The engine's new search skips the selected match itself, so one step back and one
    // forward land on that match again, or on the next one that matches. (Searching in
    // the letters' case, the step back does not skip it, and the active match moves on
    // by one.) The step back is not shown.
    page->findText(text, flags | QWebEnginePage::FindBackward,
                   [self, request, text, flags, show](const QWebEngineFindTextResult &back) {
                       if (!self || self->m_request != request)
                           return;
                       if (back.numberOfMatches() == 0) {
                           self->showResult(back);
                           return;
                       }
                       // Not from inside the engine's answer.
                       QMetaObject::invokeMethod(
                           self,
                           [self, request, text, flags, show] {
                               if (self->m_request == request)
                                   self->m_browser->page()->findText(text, flags, show);
                           },
                           Qt::QueuedConnection);
                   });
}

void FindBar::showResult(const QWebEngineFindTextResult &result)
{
    const int total = result.numberOfMatches();
    setNotFound(total == 0);
    m_count->setText(total == 0 ? QStringLiteral("Не найдено")
                                : QStringLiteral("%1 из %2").arg(result.activeMatch()).arg(total));
}

void FindBar::clearResult()
{
    setNotFound(false);
    m_count->clear();
}

void FindBar::setNotFound(bool notFound)
{
    if (!notFound) {
        // Back to the colours the field inherits.
        m_field->setPalette(QPalette());
        return;
    }
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, notFoundBase);
    palette.setColor(QPalette::Text, notFoundText);
    m_field->setPalette(palette);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    const bool enter = watched == m_field && isEnter(key)
        && (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    if (!escape && !enter)
        return QWidget::eventFilter(watched, event);
    // These keys are the bar's own while it has the focus, whatever else they mean in
    // the program.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (escape)
        closeBar();
    else if (key->modifiers() & Qt::ShiftModifier)
        findPrevious();
    else
        findNext();
    return true;
}

void FindBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A line parts the bar from the page above it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
}

} // namespace kelvane
