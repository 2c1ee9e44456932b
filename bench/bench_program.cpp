// The first page window of the program as it is shipped: the frame without the engine
// linked in, the engine's library loaded from beside this driver once the frame is on
// screen, as the program loads it. bench_page's figures link the engine in and so
// never wait for its library. Run under a bare X server (xvfb-run); nothing here
// asserts a speed.
//
//   bench_program            one process, one first Ctrl+N: scripts/bench runs it again

#include "benchutil.h"
#include "frame/application.h"
#include "frame/mainform.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

using bench::figure;
using bench::nowMs;

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!bench::startIn(dir))
        return 1;

    kelvane::Application app(argc, argv);
    const auto windows = kelvane::createFrameFirst();
    TMainForm *frame = windows->MainForm.get();
    bench::FirstPaint paints;
    app.installEventFilter(&paints);
    // The same size as bench_page's frame and the floor's window.
    frame->resize(1200, 900);
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame))
        return 1;
    // The first Ctrl+N comes half a second after the start, as a user's would.
    QTest::qWait(500);

    bench::activate(frame);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    const double start = nowMs();
    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    const auto made = frame->clientArea()->subWindowList();
    if (made.size() != 1)
        return 1;
    QMdiSubWindow *child = made.constFirst();
    auto *box = child->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    const bool ok = bench::waitFor([&] {
        QWidget *focus = child->focusWidget();
        return paints.painted.count(child) && focus
            && (focus == box || focus->parentWidget() == box);
    });
    if (!ok)
        return 1;
    figure("newwindow_first_shipped_ms", nowMs() - start);
    return 0;
}
