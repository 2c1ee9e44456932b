#pragma once

// A page of the engine as a test uses one: waiting for it, asking its script, clicking
// its elements. Only tests that link the browser include this.

#include <QEventLoop>
#include <QPoint>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace kelvane::test {

// The engine may take this long to start, or to start a page again.
constexpr int engineTimeout = 20000;

// Waits until done() holds, the event loop running all the while. QTest's waits sleep
// between turns of the loop, and the engine, which does its work in many small turns,
// then takes seconds for a page.
inline bool waitFor(const std::function<bool()> &done, int timeout = engineTimeout)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(10);
    loop.exec();
    return done();
}

// Waits until what was queued when it was called has run (posted events, queued calls,
// zero timers): whatever a step set going by those has been done.
inline bool queuedHaveRun(int timeout = engineTimeout)
{
    bool ran = false;
    QObject context; // gone with this call: a call that comes too late is dropped
    QMetaObject::invokeMethod(
        &context, [&ran] { ran = true; }, Qt::QueuedConnection);
    return waitFor([&ran] { return ran; }, timeout);
}

// What a script in the page gives back; "(no answer)" when none comes in time.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeout = engineTimeout)
{
    // The answer may come after this wait has given up: it must not land in locals
    // that are gone by then.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
    if (!waitFor([&] { return answer->has_value(); }, timeout))
        return QStringLiteral("(no answer)");
    return answer->value();
}

// The centre of the element with this id, in the view's coordinates; asked again until
// the element is there, as the end of a load may be reported before its content is laid
// out. A null point when it never is.
inline QPoint centreOf(QWebEnginePage *page, const QString &id, int timeout = engineTimeout)
{
    const QString script =
        QStringLiteral("(function() { const e = document.getElementById('%1'); if (!e) return null;"
                       " const r = e.getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
            .arg(id);
    QPoint at;
    const bool found = waitFor(
        [&] {
            const QVariantList xy = evaluate(page, script, timeout).toList();
            if (xy.size() != 2)
                return false;
            at = QPoint(xy[0].toInt(), xy[1].toInt());
            return true;
        },
        timeout);
    return found ? at : QPoint();
}

// Waits until the page has drawn a frame since this call: the engine drops the input
// meant for a page that has not been drawn yet, which a busy machine shows.
inline bool drawnOnce(QWebEnginePage *page, int timeout = engineTimeout)
{
    evaluate(page,
             QStringLiteral("window.kelvaneDrawn = false; requestAnimationFrame(() => "
                            "requestAnimationFrame(() => window.kelvaneDrawn = true))"),
             timeout);
    return waitFor(
        [&] { return evaluate(page, QStringLiteral("window.kelvaneDrawn"), timeout).toBool(); },
        timeout);
}

// Moves the pointer to this point of the view, as the user's mouse does. (QTest's own move
// goes through the screen's cursor, which a page window inside the frame does not get.)
inline void movePointer(QWebEngineView *view, const QPoint &at)
{
    QWidget *surface = view->focusProxy();
    QVERIFY(surface);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), surface->mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    QCoreApplication::sendEvent(surface, &move);
}

// Clicks the element with this id as the user would, once the page shows it.
inline void clickElement(QWebEngineView *view, const QString &id)
{
    const QPoint at = centreOf(view->page(), id);
    QVERIFY2(!at.isNull(), qPrintable(id));
    QVERIFY(drawnOnce(view->page()));
    QWidget *surface = view->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
}

} // namespace kelvane::test
