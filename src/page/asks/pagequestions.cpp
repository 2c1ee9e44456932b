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

struct PageQuestions::Wait
{
    QEventLoop *loop = nullptr;
    Answer answer;
    bool finished = false;
    bool released = false;
};

Answer PageQuestions::ask(const Question &question, std::function<void(const Answer &)> later)
{
    Answer result = cancelAnswer(question);
    if (m_dismissed)
        return result;
    if (!inFront()) {
        result.released = true;
        if (later)
            result.kept = offer(question, std::move(later));
        return result;
    }
    const bool keeps = bool(later);
    auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    wait->loop = &loop;
    QPointer<QuestionPanel> panel = add(
        question,
        [wait, later = std::move(later)](const Answer &answer) {
            if (wait->released) {
                if (later)
                    later(answer);
                return;
            }
            wait->answer = answer;
            wait->finished = true;
            if (wait->loop)
                wait->loop->exit();
        },
        true);
    QPointer<PageQuestions> self(this);
    m_waits << wait;
    ++m_waiting;
    // The user going to another page window is the user leaving this one.
    QMdiSubWindow *window = pageWindow();
    QMetaObject::Connection activated;
    if (window && window->mdiArea()) {
        activated = connect(window->mdiArea(), &QMdiArea::subWindowActivated, this,
                            [this, window](QMdiSubWindow *now) {
                                if (now && now != window)
                                    release();
                            });
    }
    const QMetaObject::Connection focused =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && inOtherWindow(now))
                release();
        });
    loop.exec(QEventLoop::DialogExec);
    wait->loop = nullptr;
    if (!self)
        return wait->finished ? wait->answer : result;
    disconnect(activated);
    disconnect(focused);
    m_waits.removeOne(wait);
    if (wait->finished) {
        result = wait->answer;
    } else if (wait->released) {
        result.released = true;
        if (panel && keeps) {
            panel->holds = false;
            result.kept = panel->id;
        } else if (panel) {
            panel->cancel();
        }
    } else if (panel) {
        // The program quitting ends every loop; the panel must not outlive what its answer
        // would be written to.
        panel->cancel();
    }
    if (--m_waiting == 0)
        Q_EMIT idle();
    return result;
}

void PageQuestions::release()
{
    for (const std::shared_ptr<Wait> &wait : std::as_const(m_waits)) {
        if (wait->finished || wait->released)
            continue;
        wait->released = true;
        if (wait->loop)
            wait->loop->exit();
    }
}

QMdiSubWindow *PageQuestions::pageWindow() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<QMdiSubWindow *>(w))
            return window;
    }
    return nullptr;
}

bool PageQuestions::inFront() const
{
    QMdiSubWindow *window = pageWindow();
    if (!window || !window->mdiArea())
        return true;
    return window->mdiArea()->currentSubWindow() == window;
}

bool PageQuestions::inOtherWindow(QWidget *widget) const
{
    QMdiSubWindow *own = pageWindow();
    if (!own || !own->mdiArea())
        return false;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<QMdiSubWindow *>(w))
            return window != own && window->mdiArea() == own->mdiArea();
    }
    return false;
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
    // The last in turn first, so that none is shown on its way out.
    while (!m_panels.isEmpty())
        m_panels.constLast()->cancel();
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
                                  std::function<void(const Answer &)> done, bool holds)
{
    auto *panel = new QuestionPanel(question, std::move(done), this);
    panel->id = ++m_lastId;
    panel->holds = holds;
    panel->takesFocus = question.takesFocus;
    panel->finished = [this](QuestionPanel *p, const Answer &answer) { finish(p, answer); };
    panel->installEventFilter(this);
    panel->hide();
    if (m_panels.isEmpty()) {
        m_panels << panel;
        showFront(focusIsHere());
        return panel;
    }
    // A question the engine waits on goes before those that hold nothing up, though never
    // over the one the user may be reading.
    qsizetype at = m_panels.size();
    if (holds) {
        at = 1;
        while (at < m_panels.size() && m_panels[at]->holds)
            ++at;
    }
    m_panels.insert(at, panel);
    relayout();
    return panel;
}

void PageQuestions::showFront(bool takeFocus)
{
    QuestionPanel *front = m_panels.constFirst();
    takeFocus = takeFocus && front->takesFocus;
    if (takeFocus && !m_returnFocus) {
        QWidget *focus = QApplication::focusWidget();
        if (!isAncestorOf(focus))
            m_returnFocus = focus;
    }
    // Shown before it is measured: the layout counts hidden widgets as empty.
    show();
    raise();
    front->show();
    relayout();
    if (takeFocus)
        front->focusFirst();
}

void PageQuestions::finish(QuestionPanel *panel, const Answer &)
{
    const bool hadFocus = panel->isAncestorOf(QApplication::focusWidget());
    const bool wasFront = !m_panels.isEmpty() && m_panels.constFirst() == panel;
    m_panels.removeOne(panel);
    panel->removeEventFilter(this);
    panel->hide();
    panel->deleteLater();
    if (!m_panels.isEmpty()) {
        if (wasFront)
            showFront(hadFocus);
        else
            relayout();
        return;
    }
    hide();
    if (hadFocus) {
        if (m_returnFocus && m_returnFocus->isVisible())
            m_returnFocus->setFocus(Qt::OtherFocusReason);
        else if (m_area)
            focusTargetIn(m_area)->setFocus(Qt::OtherFocusReason);
    }
    m_returnFocus = nullptr;
}

void PageQuestions::relayout()
{
    m_relayoutPosted = false;
    if (!m_area || m_panels.isEmpty())
        return;
    // As tall as its wrapped text needs; a long text scrolls so that the panel fits the
    // page's area.
    constexpr int margin = 8;
    QuestionPanel *front = m_panels.constFirst();
    front->setQueued(int(m_panels.size()) - 1);
    const QRect area = m_area->geometry();
    const int width = qMax(1, area.width() - 2 * margin);
    const int height = front->fit(width, qMax(1, area.height() - margin));
    front->setGeometry(margin, margin / 2, width, height);
    setGeometry(area.x(), area.y(), area.width(), qMin(area.height(), height + margin));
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
