// Figures for the page windows, measured on the real frame; bench_floor makes the
// same measurements on bare web views. Run under a bare X server (xvfb-run), where
// "mapped" means what it says. Nothing here asserts a speed.
//
//   bench_page startup RUNS PROGRAM [ARGS...]   program start to its first window mapped
//   bench_page gui [RUNS]                       new window, load, bookkeeping, memory
//   bench_page churn [N] [trim]                 N page windows opened and closed: own memory
//
// Figures are printed as "FIG name value" lines so that scripts/bench can set
// them beside the floor's.

#include "benchutil.h"
#include "browser/browser.h"
#include "browser/webbrowser.h"
#include "frame/about.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"
#include "text/textwindow.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <csignal>
#include <set>

#include <sys/wait.h>

using bench::activate;
using bench::figure;
using bench::median;
using bench::nowMs;
using bench::waitFor;

namespace {

// Starts the program RUNS times (one run more, first, to warm the caches) and
// times each start until its first top-level window is mapped, and until the top of
// that window (a menu bar's titles) is drawn; a window that draws nothing there
// (the floor's) gives no second figure.
int runStartup(int runs, char **command)
{
    std::vector<double> mapped;
    std::vector<double> drawn;
    std::vector<double> mapsPerStart;
    // One connection for all runs: a bare X server resets when its last client leaves.
    bench::MapWatch watch;
    if (!watch.isValid()) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    for (int r = 0; r <= runs; ++r) {
        watch.poll();
        watch.clear();
        const double start = nowMs();
        const pid_t pid = fork();
        if (pid == 0) {
            execvp(command[0], command);
            _exit(127);
        }
        double first = -1;
        uint32_t window = 0;
        while (nowMs() - start < 15000) {
            watch.poll(50);
            if (watch.count(true) > 0) {
                first = watch.events().front().ms - start;
                window = watch.events().front().window;
                break;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                break;
        }
        double painted = -1;
        // Whatever else is mapped or unmapped in the next second is a flicker.
        const double settle = nowMs();
        while (nowMs() - settle < 1000) {
            if (painted < 0 && window && watch.topStripDrawn(window))
                painted = nowMs() - start;
            watch.poll(painted < 0 ? 1 : 50);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (first < 0) {
            std::fprintf(stderr, "%s: no window mapped\n", command[0]);
            return 1;
        }
        if (r > 0) {
            mapped.push_back(first);
            if (painted >= 0)
                drawn.push_back(painted);
            mapsPerStart.push_back(watch.count(true));
        }
        usleep(200 * 1000);
    }
    std::printf("%s: start to first window mapped, %d runs: median %.1f ms (min %.1f, max %.1f); "
                "its menu bar drawn: median %.1f ms (%d runs); maps per start: max %.0f\n",
                command[0], runs, median(mapped), *std::min_element(mapped.begin(), mapped.end()),
                bench::maximum(mapped), median(drawn), int(drawn.size()),
                bench::maximum(mapsPerStart));
    figure("startup_mapped_ms", median(mapped));
    if (int(drawn.size()) == runs)
        figure("startup_menu_drawn_ms", median(drawn));
    figure("startup_maps", bench::maximum(mapsPerStart));
    return 0;
}

struct Gui
{
    TMainForm *frame = nullptr;
    bench::FirstPaint paints;

    // Ctrl+N until the new window has painted with the focus in its address box.
    double newWindow(TMDIChild **made)
    {
        activate(frame);
        const qsizetype before = frame->pageWindows().size();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
        const double start = nowMs();
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
        if (frame->pageWindows().size() != before + 1)
            return -1;
        TMDIChild *child = frame->pageWindows().constLast();
        auto *box = child->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        // The window's own focus child: after the frame's native window has been
        // made anew, a bare X server gives the keyboard focus back to nobody.
        const bool ok = waitFor([&] {
            QWidget *focus = child->focusWidget();
            return paints.painted.count(child) && focus
                && (focus == box || focus->parentWidget() == box);
        });
        *made = child;
        return ok ? nowMs() - start : -1;
    }

    // Enter in the address box until the page has loaded.
    static double enterToLoaded(TMDIChild *child, const QString &page)
    {
        auto *box = child->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        bool loaded = false;
        const auto c = QObject::connect(child->browser()->view(), &QWebEngineView::loadFinished,
                                        [&loaded] { loaded = true; });
        box->setEditText(page);
        // Typed text is on screen long before Enter: its repaint is no part of the load.
        QCoreApplication::processEvents();
        const double start = nowMs();
        QTest::keyClick(box, Qt::Key_Return);
        const bool ok = waitFor([&] { return loaded; });
        const double ms = nowMs() - start;
        QObject::disconnect(c);
        return ok ? ms : -1;
    }
};

// Where the start-up time goes: the steps of createWindows() one by one, then the
// first show. Process start to main() is left out (the dynamic loader's share).
int runStartupSteps(int argc, char **argv)
{
    const double start = nowMs();
    kelvane::Application app(argc, argv);
    const double appMade = nowMs();
    auto frame = std::make_unique<TMainForm>();
    const double frameMade = nowMs();
    auto about = std::make_unique<TAboutBox>(frame.get());
    const double aboutMade = nowMs();
    auto text = std::make_unique<TForm2>();
    const double textMade = nowMs();
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return 1;
    const double shown = nowMs();
    std::printf("start-up steps (ms): application %.1f, frame %.1f, about box %.1f, "
                "text window %.1f, show to exposed %.1f\n",
                appMade - start, frameMade - appMade, aboutMade - frameMade, textMade - aboutMade,
                shown - textMade);
    return 0;
}

int runGui(int argc, char **argv, int runs)
{
    kelvane::Application app(argc, argv);

    QTemporaryDir dir;
    if (!bench::startIn(dir, 10))
        return 1;
    const auto page = [&dir](int i) { return dir.filePath(QStringLiteral("page%1.html").arg(i)); };
    if (QFile::exists(kelvane::BookmarkFile::defaultFileName()))
        std::printf("note: %s exists and is loaded by every window\n",
                    qPrintable(kelvane::BookmarkFile::defaultFileName()));

    bench::MapWatch watch;
    if (!watch.isValid())
        std::printf("note: no X display, so no map counts\n");
    auto windows = kelvane::createWindows();
    Gui gui;
    gui.frame = windows->MainForm.get();
    app.installEventFilter(&gui.paints);
    // The same size as the floor's window, so that the page windows are the same size.
    gui.frame->resize(1200, 900);
    gui.frame->show();
    gui.frame->activateWindow();
    if (!QTest::qWaitForWindowActive(gui.frame))
        return 1;
    // The first Ctrl+N comes half a second after the start, as a user's would.
    QTest::qWait(500);
    watch.poll();
    const int startMaps = watch.count(true);
    const WId frameWindow = gui.frame->winId();
    watch.clear();

    // The first page window, which starts the engine.
    TMDIChild *first = nullptr;
    const double firstNew = gui.newWindow(&first);
    QTest::qWait(800);
    watch.poll();
    const int firstMaps = watch.count(true);
    const int firstUnmaps = watch.count(false);
    const bool recreated = gui.frame->winId() != frameWindow;
    std::printf("frame: mapped %d time(s) at start; during the first page window %d map(s), "
                "%d unmap(s), native window %s\n",
                startMaps, firstMaps, firstUnmaps, recreated ? "recreated" : "kept");
    figure("newwindow_first_ms", firstNew);
    figure("first_window_frame_remaps", firstMaps);

    // Enter to page loaded, alternating two pages so that each is a real navigation.
    std::vector<double> loads;
    bench::FrameDraws draws(gui.frame);
    for (int r = 0; r <= runs; ++r) {
        const double ms = Gui::enterToLoaded(first, page(r % 2 ? 1 : 2));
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

    // Windows 2 to 10, each showing its own local page.
    std::vector<double> later;
    for (int i = 2; i <= 10; ++i) {
        TMDIChild *child = nullptr;
        later.push_back(gui.newWindow(&child));
        if (!child || Gui::enterToLoaded(child, page(i)) < 0)
            return 1;
    }
    figure("newwindow_2to10_median_ms", median(later));
    figure("newwindow_tenth_ms", later.back());
    QTest::qWait(3000);
    const bench::TreeMemory ten = bench::treeMemory();
    figure("pss_10_windows_mib", ten.pssMiB);
    figure("uss_10_windows_mib", ten.ussMiB);
    figure("processes_10_windows", ten.processes);

    // Navigation bookkeeping: the handler a navigation start runs, with 10,000
    // addresses in the history. Reported as the engine reports it.
    TWebBrowser *browser = first->browser();
    const auto address = [](int i) {
        return QStringLiteral("http://www.example%1.ru/news/page%2.html?id=%3")
            .arg(i % 97)
            .arg(i)
            .arg(i * 7919 % 100000);
    };
    const qsizetype had = first->history().count();
    const double fillStart = nowMs();
    for (int i = 0; first->history().count() < 10000; ++i)
        Q_EMIT browser->BeforeNavigate2(address(i), true);
    const double fillMs = nowMs() - fillStart;
    std::printf("history filled from %lld to %lld entries in %.0f ms\n", qlonglong(had),
                qlonglong(first->history().count()), fillMs);
    const auto timed = [](const std::function<void()> &step) {
        const double start = nowMs();
        step();
        return (nowMs() - start) * 1000.0;
    };
    std::vector<double> fresh, revisit, again, uiOnly;
    for (int k = 0; k < 101; ++k) {
        // An address not in the history: a full search, then appended.
        fresh.push_back(timed([&] { Q_EMIT browser->BeforeNavigate2(address(20000 + k), true); }));
        // One from the middle: found, removed, appended.
        revisit.push_back(
            timed([&] { Q_EMIT browser->BeforeNavigate2(address(5000 + 13 * k), true); }));
        // The most recent one again, as a reload reports it.
        again.push_back(
            timed([&] { Q_EMIT browser->BeforeNavigate2(address(5000 + 13 * k), true); }));
    }
    // What is left without any history: the address box, the status panel, the caption.
    auto *box = first->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    for (int k = 0; k < 101; ++k) {
        const QString a = address(30000 + k);
        uiOnly.push_back(timed([&] {
            box->setEditText(a);
            first->setStatusText(a);
            first->setWindowTitle(QLatin1String("Kelvane '") + a + QLatin1Char('\''));
        }));
    }
    std::printf("history now %lld entries\n", qlonglong(first->history().count()));
    figure("bookkeeping_new_address_us", median(fresh));
    figure("bookkeeping_revisit_middle_us", median(revisit));
    figure("bookkeeping_revisit_last_us", median(again));
    figure("bookkeeping_ui_only_us", median(uiOnly));

    // Done last, so that the memory figures see the same loads as the floor's.
    // The same load without the key and the address box, and without our control:
    // where the time goes when the figures differ from the floor's.
    const auto loadedAfter = [first](const std::function<void()> &start) {
        bool loaded = false;
        const auto c = QObject::connect(first->browser()->view(), &QWebEngineView::loadFinished,
                                        [&loaded] { loaded = true; });
        const double t = nowMs();
        start();
        const bool ok = waitFor([&] { return loaded; });
        QObject::disconnect(c);
        return ok ? nowMs() - t : -1;
    };
    // Counts how often the view is resized while a page loads in it.
    // and how often the frame's window is drawn again meanwhile, by whom.
    struct Resizes : QObject
    {
        QObject *view = nullptr;
        QWidget *frame = nullptr;
        int count = 0;
        int frames = 0;
        std::map<QByteArray, int> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == view && event->type() == QEvent::Resize)
                ++count;
            if (watched == frame && event->type() == QEvent::UpdateRequest)
                ++frames;
            if (event->type() == QEvent::Paint && watched->isWidgetType())
                ++painted[watched->metaObject()->className()];
            return false;
        }
    } resizes;
    resizes.view = first->browser()->view();
    resizes.frame = gui.frame;
    app.installEventFilter(&resizes);
    std::vector<double> navigates, viewLoads;
    for (int r = 0; r <= runs; ++r) {
        const QString p = page(r % 2 ? 1 : 2);
        const double a = loadedAfter([&] { first->browser()->Navigate(p); });
        const double b =
            loadedAfter([&] { first->browser()->view()->load(QUrl::fromLocalFile(p)); });
        if (r > 0) {
            navigates.push_back(a);
            viewLoads.push_back(b);
        }
    }
    app.removeEventFilter(&resizes);
    const int loadCount = 2 * (runs + 1);
    std::printf("view resized %d time(s) during %d loads; page window %dx%d, view %dx%d\n",
                resizes.count, loadCount, first->width(), first->height(),
                first->browser()->view()->width(), first->browser()->view()->height());
    std::printf("per load the frame's window was drawn %.1f time(s); paint events per load:",
                double(resizes.frames) / loadCount);
    for (const auto &[name, n] : resizes.painted)
        std::printf(" %s %.1f", name.constData(), double(n) / loadCount);
    std::printf("\n");
    figure("navigate_to_loaded_ms", median(navigates));
    figure("view_load_to_loaded_ms", median(viewLoads));
    {
        // A bare view in a bare sub-window of our frame: what the frame alone costs.
        auto *sub = new QMdiSubWindow;
        auto *bare = new QWebEngineView(sub);
        sub->setWidget(bare);
        gui.frame->clientArea()->addSubWindow(sub);
        sub->resize(701, 359);
        sub->show();
        // The median load time in view, each load begun by start(page); two warm-up loads.
        const auto loadTimes = [&](QWebEngineView *view,
                                   const std::function<void(QString)> &start) {
            std::vector<double> times;
            for (int r = 0; r <= runs + 1; ++r) {
                bool loaded = false;
                const auto c = QObject::connect(view, &QWebEngineView::loadFinished,
                                                [&loaded] { loaded = true; });
                const double t = nowMs();
                start(page(r % 2 ? 1 : 2));
                waitFor([&] { return loaded; });
                QObject::disconnect(c);
                if (r > 1)
                    times.push_back(nowMs() - t);
            }
            return median(times);
        };
        const auto loadInBare = [bare](const QString &p) { bare->load(QUrl::fromLocalFile(p)); };
        figure("bare_view_in_frame_load_ms", loadTimes(bare, loadInBare));
        // The same, retitling the sub-window as a navigation starts, when the load
        // starts and when it ends, as a page window shows the state in its caption.
        int n = 0;
        const auto retitle = [sub, &n] { sub->setWindowTitle(QString::number(++n)); };
        QObject::connect(bare, &QWebEngineView::urlChanged, sub, retitle);
        QObject::connect(bare, &QWebEngineView::loadStarted, sub, retitle);
        QObject::connect(bare, &QWebEngineView::loadFinished, sub, retitle);
        figure("bare_view_retitled_load_ms", loadTimes(bare, loadInBare));
        // Our browser control alone, in a bare sub-window: its share, without the page window.
        auto *sub2 = new QMdiSubWindow;
        auto *control = new TWebBrowser(sub2);
        sub2->setWidget(control);
        gui.frame->clientArea()->addSubWindow(sub2);
        sub2->resize(701, 359);
        sub2->show();
        figure("control_in_bare_window_load_ms",
               loadTimes(control->view(), [control](const QString &p) { control->Navigate(p); }));
        delete sub2;
        delete sub;
        QTest::qWait(500);
    }
    app.removeEventFilter(&gui.paints);
    // Every web view goes before the application object.
    windows.reset();
    return 0;
}

// Opens N page windows one after another, each loading a local page and then closed as
// the user closes it, and follows the memory of the program's own process.
int runChurn(int argc, char **argv, int count, bool trim)
{
    // A profile of its own, new at every run: the user's would be refused while another
    // copy runs (and the engine then keeps nothing on disk), and it grows from run to run.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    kelvane::Application app(argc, argv);

    if (!bench::startIn(dir, 10))
        return 1;
    const auto page = [&dir](int i) { return dir.filePath(QStringLiteral("page%1.html").arg(i)); };

    auto windows = kelvane::createWindows();
    TMainForm *frame = windows->MainForm.get();
    frame->resize(1200, 900);
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame))
        return 1;
    auto *close = frame->findChild<QAction *>(QStringLiteral("FileClose1"));
    const auto load = [](TMDIChild *child, const QString &p) {
        bool loaded = false;
        const auto c = QObject::connect(child->browser()->view(), &QWebEngineView::loadFinished,
                                        [&loaded] { loaded = true; });
        child->navigate(p);
        const bool ok = waitFor([&] { return loaded; });
        QObject::disconnect(c);
        return ok;
    };

    TMDIChild *first = frame->newPageWindow();
    if (!close || !first->browser()->view() || !load(first, page(1)))
        return 1;
    const QList<QObject *> roots { qApp, kelvane::browserProfile(), frame,
                                   static_cast<QObject *>(windows->Form2.get()) };
    const int status = bench::churnWindows(count, trim, roots, [&](int i) {
        TMDIChild *child = frame->newPageWindow();
        if (!load(child, page(i % 10 + 1)) || frame->clientArea()->currentSubWindow() != child)
            return false;
        const QPointer<TMDIChild> alive(child);
        close->trigger();
        if (!bench::waitGone(alive)) {
            std::fprintf(stderr, "a closed page window was not deleted\n");
            return false;
        }
        return true;
    });
    windows.reset();
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? argv[1] : "";
    if (mode == "startup" && argc > 3)
        return runStartup(std::max(1, atoi(argv[2])), argv + 3);
    if (mode == "startup-steps")
        return runStartupSteps(argc, argv);
    if (mode == "gui")
        return runGui(argc, argv, argc > 2 ? std::max(1, atoi(argv[2])) : 9);
    if (mode == "churn")
        return runChurn(argc, argv, argc > 2 ? std::max(1, atoi(argv[2])) : 200,
                        argc > 3 && QByteArray(argv[3]) == "trim");
    std::fprintf(stderr,
                 "usage: bench_page startup RUNS PROGRAM [ARGS...] | bench_page gui [RUNS] "
                 "| bench_page churn [N] [trim]\n");
    return 2;
}
