// The floor the page-window figures are set against: the least a program can do
// to put the same pages on screen with Qt WebEngine. No toolbar, no history, no
// bookmarks, no settings: a window, an MDI area and bare QWebEngineViews.
//
//   bench_floor window        an empty Qt window that links the engine (for start-up)
//   bench_floor gui [RUNS]    the same steps as "bench_page gui", on bare views
//   bench_floor churn [N] [trim]  the same steps as "bench_page churn", on bare views

#include "benchutil.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

using bench::activate;
using bench::figure;
using bench::FirstPaint;
using bench::median;
using bench::nowMs;
using bench::waitFor;

namespace {

class Floor : public QMainWindow
{
public:
    QMdiArea *area = new QMdiArea(this);
    QList<QWebEngineView *> views;

    Floor()
    {
        setCentralWidget(area);
        auto *create = new QAction(this);
        create->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        create->setShortcutContext(Qt::ApplicationShortcut);
        addAction(create);
        connect(create, &QAction::triggered, this, &Floor::newView);
    }
    ~Floor() override
    {
        // The views go before the application object does.
        qDeleteAll(area->subWindowList());
    }

    void newView()
    {
        auto *sub = new QMdiSubWindow;
        auto *view = new QWebEngineView(sub);
        sub->setWidget(view);
        area->addSubWindow(sub);
        // The size a page window is given.
        sub->resize(QSize(701, 359).boundedTo(area->viewport()->size() * 3 / 4));
        sub->show();
        area->setActiveSubWindow(sub);
        view->setFocus();
        views.append(view);
    }
};

double load(QWebEngineView *view, const QString &page)
{
    bool loaded = false;
    const auto c =
        QObject::connect(view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
    const double start = nowMs();
    view->load(QUrl::fromLocalFile(page));
    const bool ok = waitFor([&] { return loaded; });
    const double ms = nowMs() - start;
    QObject::disconnect(c);
    return ok ? ms : -1;
}

int runGui(QApplication &app, int runs)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::writeLocalPages(dir.path(), 10))
        return 1;
    const auto page = [&dir](int i) { return dir.filePath(QStringLiteral("page%1.html").arg(i)); };

    bench::MapWatch watch;
    if (!watch.isValid())
        std::printf("note: no X display, so no map counts\n");
    Floor floor;
    FirstPaint paints;
    app.installEventFilter(&paints);
    floor.resize(1200, 900);
    floor.show();
    floor.activateWindow();
    if (!QTest::qWaitForWindowActive(&floor))
        return 1;
    // The first Ctrl+N comes half a second after the start, as a user's would.
    QTest::qWait(500);
    watch.poll();
    const WId frameWindow = floor.winId();
    watch.clear();

    const auto newWindow = [&]() -> double {
        activate(&floor);
        const qsizetype before = floor.views.size();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &floor;
        const double start = nowMs();
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
        if (floor.views.size() != before + 1)
            return -1;
        QMdiSubWindow *sub = floor.area->subWindowList().constLast();
        const bool ok = waitFor([&] {
            // The view hands its focus to the widget it renders into.
            QWidget *focus = sub->focusWidget();
            return paints.painted.count(sub) && focus
                && (focus == floor.views.constLast()
                    || floor.views.constLast()->isAncestorOf(focus));
        });
        return ok ? nowMs() - start : -1;
    };

    figure("newwindow_first_ms", newWindow());
    QTest::qWait(800);
    watch.poll();
    std::printf("floor window: during the first view %d map(s), %d unmap(s), native window %s\n",
                watch.count(true), watch.count(false),
                floor.winId() != frameWindow ? "recreated" : "kept");
    figure("first_window_frame_remaps", watch.count(true));

    std::vector<double> loads;
    bench::FrameDraws draws(&floor);
    for (int r = 0; r <= runs; ++r) {
        const double ms = load(floor.views.first(), page(r % 2 ? 1 : 2));
        if (r > 0)
            loads.push_back(ms);
    }
    figure("enter_to_loaded_ms", median(loads));
    figure("enter_frame_draws_per_load", double(draws.count) / (runs + 1));
    QTest::qWait(2000);
    const bench::TreeMemory one = bench::treeMemory();
    figure("pss_1_window_mib", one.pssMiB);
    figure("uss_1_window_mib", one.ussMiB);
    figure("processes_1_window", one.processes);

    std::vector<double> later;
    for (int i = 2; i <= 10; ++i) {
        later.push_back(newWindow());
        if (load(floor.views.last(), page(i)) < 0)
            return 1;
    }
    figure("newwindow_2to10_median_ms", median(later));
    figure("newwindow_tenth_ms", later.back());
    QTest::qWait(3000);
    const bench::TreeMemory ten = bench::treeMemory();
    figure("pss_10_windows_mib", ten.pssMiB);
    figure("uss_10_windows_mib", ten.ussMiB);
    figure("processes_10_windows", ten.processes);
    // A bare view keeps no history: nothing to do per navigation start.
    figure("bookkeeping_new_address_us", 0);
    app.removeEventFilter(&paints);
    return 0;
}

// Bare views in sub-windows that delete themselves on closing, opened and closed one
// after another as "bench_page churn" does with page windows.
int runChurn(QApplication &app, int count, bool trim)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::writeLocalPages(dir.path(), 10))
        return 1;
    const auto page = [&dir](int i) { return dir.filePath(QStringLiteral("page%1.html").arg(i)); };
    Floor floor;
    floor.resize(1200, 900);
    floor.show();
    floor.activateWindow();
    if (!QTest::qWaitForWindowActive(&floor))
        return 1;
    const auto open = [&floor]() {
        floor.newView();
        QMdiSubWindow *sub = floor.area->subWindowList().constLast();
        sub->setAttribute(Qt::WA_DeleteOnClose);
        return sub;
    };
    open();
    if (load(floor.views.first(), page(1)) < 0)
        return 1;
    const QList<QObject *> roots { &app, QWebEngineProfile::defaultProfile(),
                                   static_cast<QObject *>(&floor) };
    return bench::churnWindows(count, trim, roots, [&](int i) {
        QMdiSubWindow *sub = open();
        const QPointer<QMdiSubWindow> alive(sub);
        if (load(floor.views.takeLast(), page(i % 10 + 1)) < 0)
            return false;
        sub->close();
        if (!bench::waitGone(alive)) {
            std::fprintf(stderr, "a closed sub-window was not deleted\n");
            return false;
        }
        return true;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program does: the views and the window share one graphics context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? argv[1] : "";
    if (mode == "window") {
        // Links the engine but does not start it, as the program's empty frame does.
        QMainWindow window;
        window.setCentralWidget(new QMdiArea(&window));
        window.show();
        return app.exec();
    }
    if (mode == "gui")
        return runGui(app, argc > 2 ? std::max(1, atoi(argv[2])) : 9);
    if (mode == "churn")
        return runChurn(app, argc > 2 ? std::max(1, atoi(argv[2])) : 200,
                        argc > 3 && QByteArray(argv[3]) == "trim");
    std::fprintf(
        stderr,
        "usage: bench_floor window | bench_floor gui [RUNS] | bench_floor churn [N] [trim]\n");
    return 2;
}
