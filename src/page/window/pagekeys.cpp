#include "page/window/pagekeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>

namespace kelvane {

namespace {

// Keys lost to the program are remembered this long (in number) for their late answers.
constexpr qsizetype lostKept = 16;

// Keys no shortcut can be made of alone: the modifiers, and typing.
bool onlyTyping(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return true;
    default:
        break;
    }
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return !held && !event->text().isEmpty() && event->text().front().isPrint();
}

// Escape never comes back from a page (the engine takes it as handled whatever the script
// does), so it goes to the program's shortcuts first, as before: they take it only while
// they have a use for it (a load to stop, a full screen to leave).
bool neverComesBack(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

PageKeys::PageKeys(QWebEngineView *view, QObject *parent)
    : QObject(parent), m_view(view), m_page(view->page())
{
    view->installEventFilter(this);
    followSurface();
    followHome();
}

void PageKeys::followHome()
{
    watch(m_home, m_view ? m_view->parentWidget() : nullptr);
}

void PageKeys::followSurface()
{
    watch(m_surface, m_view ? m_view->focusProxy() : nullptr);
}

void PageKeys::watch(QPointer<QWidget> &watched, QWidget *now)
{
    if (now == watched)
        return;
    if (watched)
        watched->removeEventFilter(this);
    watched = now;
    if (now)
        now->installEventFilter(this);
}

bool PageKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // The view sets its new surface as its focus proxy only after taking it in.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, &PageKeys::followSurface, Qt::QueuedConnection);
        // The page's own full screen takes the view into a window of its own, and back.
        else if (event->type() == QEvent::ParentChange)
            followHome();
        return false;
    }
    if (watched == m_surface) {
        if (event->type() == QEvent::ShortcutOverride
            && !neverComesBack(static_cast<QKeyEvent *>(event))) {
            // The surface sees it first all the same: an editable field's commands come of it.
            watched->event(event);
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            given(static_cast<QKeyEvent *>(event));
        return false;
    }
    // The view's parent: what comes back from the page.
    if (event->type() == QEvent::ShortcutOverride && cameBack(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return false;
}

void PageKeys::given(QKeyEvent *event)
{
    if (onlyTyping(event) || neverComesBack(event) || !m_view || !m_page)
        return;
    // The engine hands back a copy of this event; its timestamp tells it from any other.
    const quint64 mark = std::max<quint64>(event->timestamp(), m_lastMark + 1);
    m_lastMark = mark;
    event->setTimestamp(mark);
    m_given.append({ mark, event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                     ushort(event->count()), false });
    QTimer::singleShot(answerTime, this, [this, mark] { tooLate(mark); });
    // A page whose script runs answers this; a hung one does not.
    QPointer<PageKeys> self(this);
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                          [self, mark](const QVariant &) {
                              if (self)
                                  self->answered(mark);
                          });
}

QList<PageKeys::Given>::iterator PageKeys::find(quint64 mark)
{
    return std::find_if(m_given.begin(), m_given.end(),
                        [mark](const Given &given) { return given.mark == mark; });
}

bool PageKeys::cameBack(const QKeyEvent *event)
{
    // Qt asks at once about the key being handed over; whatever it runs comes after.
    if (m_handingOver != 0 && event->timestamp() == m_handingOver) {
        m_handingOver = 0;
        return false;
    }
    const auto it = find(event->timestamp());
    if (it == m_given.end() || it->key != event->key())
        return false;
    const bool lost = it->lost;
    m_given.erase(it);
    return lost;
}

void PageKeys::answered(quint64 mark)
{
    // A key the page cancelled never comes back; one it did not may still be on its way.
    const auto it = find(mark);
    if (it != m_given.end() && !it->lost)
        m_given.erase(it);
}

void PageKeys::tooLate(quint64 mark)
{
    const auto it = find(mark);
    if (it == m_given.end() || it->lost || !m_view || !m_view->parentWidget())
        return;
    it->lost = true;
    const Given key = *it;
    qsizetype lost = std::count_if(m_given.cbegin(), m_given.cend(),
                                   [](const Given &given) { return given.lost; });
    for (auto old = m_given.begin(); lost > lostKept && old != m_given.end();) {
        if (old->lost) {
            old = m_given.erase(old);
            --lost;
        } else {
            ++old;
        }
    }
    // As the engine would hand it back: Qt tries the shortcuts for it at the view's parent.
    QKeyEvent again(QEvent::KeyPress, key.key, key.modifiers, key.text, key.autoRepeat, key.count);
    again.setTimestamp(mark);
    QPointer<PageKeys> self(this);
    m_handingOver = mark;
    QCoreApplication::sendEvent(m_view->parentWidget(), &again);
    if (self)
        m_handingOver = 0;
}

} // namespace kelvane
