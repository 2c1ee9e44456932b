#include "page/asks/pagequestions.h"

#include "page/asks/questionpanel.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace kelvane {
namespace {

// The answer of a question cancelled before it was shown.
Answer cancelAnswer(const Question &question)
{
    Answer answer;
    answer.button = QuestionPanel::cancelIndex(question);
    for (const Question::Field &field : question.fields)
        answer.fields << field.value;
    return answer;
}

} // namespace

PageQuestions::PageQuestions(QWidget *area) : QWidget(area->parentWidget()), m_area(area)
{
    setObjectName(QStringLiteral("PageQuestions"));
    area->installEventFilter(this);
    hide();
}

PageQuestions::~PageQuestions()
{
    cancelAll();
}

Answer PageQuestions::ask(const Question &question)
{
    Answer result = cancelAnswer(question);
    if (m_dismissed)
        return result;
    bool finished = false;
    QEventLoop loop;
    QPointer<QuestionPanel> panel = add(question, [&](const Answer &answer) {
        result = answer;
        finished = true;
        loop.exit();
    });
    QPointer<PageQuestions> self(this);
    ++m_waiting;
    if (!finished)
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return result;
    // The program quitting ends every loop; the panel must not outlive what its answer
    // would be written to.
    if (!finished && panel)
        panel->cancel();
    if (--m_waiting == 0)
        Q_EMIT idle();
    return result;
}

int PageQuestions::offer(const Question &question, std::function<void(const Answer &)> done)
{
    if (m_dismissed) {
        if (done)
            done(cancelAnswer(question));
        return 0;
    }
    return add(question, std::move(done))->id;
}

void PageQuestions::cancelAll()
{
    // Newest first, as the waits they end are nested that way.
    while (!m_panels.isEmpty())
        m_panels.constFirst()->cancel();
}

void PageQuestions::cancel(int id)
{
    if (QuestionPanel *panel = find(id))
        panel->cancel();
}

bool PageQuestions::setText(int id, const QString &text)
{
    QuestionPanel *panel = find(id);
    if (!panel)
        return false;
    panel->setText(text);
    relayout();
    return true;
}

QuestionPanel *PageQuestions::find(int id) const
{
    for (QuestionPanel *panel : m_panels) {
        if (panel->id == id)
            return panel;
    }
    return nullptr;
}

void PageQuestions::dismiss()
{
    m_dismissed = true;
    cancelAll();
}

namespace {

// Where the focus goes in the page's area when it has nowhere to go back to: the
// first thing there that takes it (the page itself), rather than the area's frame.
QWidget *focusTargetIn(QWidget *area)
{
    if (area->focusPolicy() != Qt::NoFocus || area->focusProxy())
        return area;
    const QList<QWidget *> inside = area->findChildren<QWidget *>();
    for (QWidget *w : inside) {
        if (w->isVisible() && (w->focusPolicy() != Qt::NoFocus || w->focusProxy()))
            return w;
    }
    return area;
}

} // namespace

bool PageQuestions::focusIsHere() const
{
    // A question of a window in the background must not pull the user away from the one
    // being worked in; without any focus, the frame's current page window takes it.
    QWidget *owner = parentWidget();
    while (owner && !qobject_cast<QMdiSubWindow *>(owner) && !owner->isWindow())
        owner = owner->parentWidget();
    if (!owner)
        return false;
    if (QWidget *focus = QApplication::focusWidget())
        return owner->isAncestorOf(focus) || owner == focus;
    auto *page = qobject_cast<QMdiSubWindow *>(owner);
    return !page || !page->mdiArea() || page->mdiArea()->currentSubWindow() == page;
}

QuestionPanel *PageQuestions::add(const Question &question,
                                  std::function<void(const Answer &)> done)
{
    auto *panel = new QuestionPanel(question, std::move(done), this);
    panel->id = ++m_lastId;
    panel->finished = [this](QuestionPanel *p, const Answer &answer) { finish(p, answer); };
    panel->installEventFilter(this);
    const bool takeFocus = question.takesFocus && focusIsHere();
    if (takeFocus && !m_returnFocus) {
        QWidget *focus = QApplication::focusWidget();
        if (!isAncestorOf(focus))
            m_returnFocus = focus;
    }
    m_panels.prepend(panel);
    // Shown before it is measured: the layout counts hidden widgets as empty.
    show();
    raise();
    panel->show();
    relayout();
    if (takeFocus)
        panel->focusFirst();
    return panel;
}

void PageQuestions::finish(QuestionPanel *panel, const Answer &)
{
    const bool hadFocus = panel->isAncestorOf(QApplication::focusWidget());
    m_panels.removeOne(panel);
    panel->removeEventFilter(this);
    panel->hide();
    panel->deleteLater();
    relayout();
    if (m_panels.isEmpty()) {
        hide();
        if (hadFocus) {
            if (m_returnFocus && m_returnFocus->isVisible())
                m_returnFocus->setFocus(Qt::OtherFocusReason);
            else if (m_area)
                focusTargetIn(m_area)->setFocus(Qt::OtherFocusReason);
        }
        m_returnFocus = nullptr;
    } else if (hadFocus) {
        m_panels.constFirst()->focusFirst();
    }
}

void PageQuestions::relayout()
{
    m_relayoutPosted = false;
    if (!m_area)
        return;
    // Newest on top, each as tall as its wrapped text needs; a long text scrolls so that
    // the newest panel fits the page's area, and older ones are cut off below.
    constexpr int margin = 8;
    const QRect area = m_area->geometry();
    const int width = qMax(1, area.width() - 2 * margin);
    int y = margin / 2;
    for (QuestionPanel *panel : std::as_const(m_panels)) {
        const int height = panel->fit(width, qMax(1, area.height() - y - margin / 2));
        panel->setGeometry(margin, y, width, height);
        y += height + margin / 2;
    }
    setGeometry(area.x(), area.y(), area.width(), qMin(area.height(), y));
}

void PageQuestions::relayoutLater()
{
    if (m_relayoutPosted)
        return;
    m_relayoutPosted = true;
    QMetaObject::invokeMethod(this, &PageQuestions::relayout, Qt::QueuedConnection);
}

bool PageQuestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            relayout();
        // A window shown again (restored) shows its panels' contents only now.
        else if (event->type() == QEvent::Show)
            relayoutLater();
    } else if (event->type() == QEvent::LayoutRequest
               && std::any_of(m_panels.cbegin(), m_panels.cend(),
                              [watched](QuestionPanel *panel) { return panel == watched; })) {
        relayoutLater();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvane
