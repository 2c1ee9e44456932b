// A page that floods its window with frames, measured on the real frame: what the window
// keeps of it, how far its status bar falls behind, what the program's memory does while
// the page runs and once it has been left, and whether the page's requests end with it.
// Run under a bare X server (xvfb-run). Nothing here asserts a speed.
//
//   bench_flood [SECONDS] [bare]   the flood page shown that long (20), then left for a quiet
//                                  one; bare: in a bare view, the floor
//
// Figures are printed as "FIG name value" lines.

#include "benchutil.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/codepage.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"

#include "support/pages.h"
#include "support/webserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include <malloc.h>

using bench::figure;
using bench::nowMs;
using bench::waitFor;
using kelvane::test::Reply;
using kelvane::test::Request;
using kelvane::test::WebServer;

namespace {

// Twenty frames every 50 ms, each taken out again two seconds later, every one at an
// address of its own that answers nothing.
const QByteArray floodPage = "<title>Flood</title><script>let n = 0;"
                             "setInterval(() => { for (let k = 0; k < 20; k++) {"
                             " const f = document.createElement('iframe');"
                             " f.src = '/204?' + n++; document.body.append(f);"
                             " setTimeout(() => f.remove(), 2000); } }, 50);</script>";

// The resident set of this process, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The number the frame of this address was given, -1 for none.
long long frameNumber(const QString &address)
{
    const qsizetype at = address.lastIndexOf(QLatin1String("/204?"));
    if (at < 0)
        return -1;
    bool ok = false;
    const long long n = address.mid(at + 5).toLongLong(&ok);
    return ok ? n : -1;
}

// The time the GUI thread has run so far, in ms.
double guiThreadMs()
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(getpid()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime, the 14th and 15th fields, in clock ticks.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0
        / double(sysconf(_SC_CLK_TCK));
}

// The floor's page: every navigation start is counted, as the window's are.
class CountingPage : public QWebEnginePage
{
public:
    CountingPage(std::function<void(const QString &)> started, QObject *parent)
        : QWebEnginePage(parent), m_started(std::move(started))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        m_started(url.toString());
        return true;
    }

private:
    std::function<void(const QString &)> m_started;
};

void memoryFigures(const char *when)
{
    figure(QByteArray("rss_") + when + "_mib", residentMiB());
    figure(QByteArray("tree_pss_") + when + "_mib", bench::treeMemory(getpid(), false).pssMiB);
}

} // namespace

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool bare = argc > 2 && QByteArray(argv[2]) == "bare";
    // A profile of its own, new at every run.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    kelvane::Application app(argc, argv);
    if (!bench::startIn(dir))
        return 1;

    WebServer server;
    server.route("flood", [](const Request &) { return Reply::html(floodPage); });
    server.route("204", [](const Request &) { return Reply::empty("204 No Content"); });
    server.route("quiet", [](const Request &) { return Reply::html("<title>Quiet</title>Quiet"); });

    // Either a page window of the frame or, for the floor, a bare view in a bare window.
    std::unique_ptr<kelvane::Windows> windows;
    std::unique_ptr<QWidget> bareWindow;
    QWebEngineView *view = nullptr;
    TMDIChild *child = nullptr;
    int starts = 0;
    long long reported = -1; // the highest frame number whose start was reported
    const auto started = [&](const QString &address) {
        ++starts;
        reported = std::max(reported, frameNumber(address));
    };
    if (bare) {
        bareWindow = std::make_unique<QWidget>();
        bareWindow->resize(1200, 900);
        view = new QWebEngineView(bareWindow.get());
        view->setPage(new CountingPage(started, view));
        view->resize(701, 359);
        bareWindow->show();
    } else {
        windows = kelvane::createWindows();
        TMainForm *frame = windows->MainForm.get();
        frame->resize(1200, 900);
        frame->show();
        bench::activate(frame);
        child = frame->newPageWindow();
        if (!child || !child->browser()->view())
            return 1;
        view = child->browser()->view();
        QObject::connect(child->browser(), &TWebBrowser::BeforeNavigate2, started);
    }
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
    const auto go = [&](const QString &address) {
        loaded = false;
        if (child)
            child->navigate(address);
        else
            view->load(QUrl(address));
        return waitFor([&] { return loaded; }, 600000);
    };
    const auto historyEntries = [&] { return child ? double(child->history().count()) : -1; };

    if (!go(server.url(QStringLiteral("quiet"))))
        return 1;
    QTest::qWait(2000);
    memoryFigures("before");

    starts = 0;
    if (!go(server.url(QStringLiteral("flood"))))
        return 1;
    const double floodStart = nowMs();
    const double busyStart = guiThreadMs();
    bench::FrameDraws draws(view->window());
    QTest::qWait(seconds * 1000);
    const double floodMs = nowMs() - floodStart;
    figure("gui_thread_busy_percent", 100.0 * (guiThreadMs() - busyStart) / floodMs);
    figure("window_drawn_per_second", draws.count / (floodMs / 1000.0));
    memoryFigures("during");
    figure("navigations_per_second", starts / (floodMs / 1000.0));
    figure("history_entries", historyEntries());
    // How far behind the page the window is: the frames the page has made and the
    // window has not been told of, as the page's answer arrives.
    const double ask = nowMs();
    const long long made =
        kelvane::test::evaluate(view->page(), QStringLiteral("n"), 600000).toLongLong();
    figure("page_answer_ms", nowMs() - ask);
    figure("frames_not_yet_reported", double(made - 1 - reported));
    if (child)
        figure("status_behind_frames", double(reported - frameNumber(child->statusText())));

    // Left as the user leaves it: another address typed.
    const double leave = nowMs();
    const qsizetype requestsAtLeave = server.log().size();
    if (!go(server.url(QStringLiteral("quiet"))))
        return 1;
    figure("leave_to_loaded_ms", nowMs() - leave);
    figure("frame_requests_while_leaving", double(server.log().size() - requestsAtLeave));
    const qsizetype requestsAtLoaded = server.log().size();
    QTest::qWait(10000);
    figure("requests_in_10s_after_left", double(server.log().size() - requestsAtLoaded));
    memoryFigures("after");
    malloc_trim(0);
    figure("rss_after_trimmed_mib", residentMiB());
    figure("history_entries_after", historyEntries());
    bareWindow.reset();
    windows.reset();
    return 0;
}
