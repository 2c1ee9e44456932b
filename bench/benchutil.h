#pragma once

// What the GUI benchmarks share: a clock every process agrees on, medians,
// the memory of a whole process tree, and a watch on the X server's windows.
// Figures only; nothing here decides whether a figure is good enough.

#include "support/memory.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace bench {

// CLOCK_MONOTONIC is the same clock in every process, so a parent and its
// child can compare their readings.
inline double nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A figure for scripts/bench, which sets it beside the floor's.
inline void figure(const QByteArray &name, double value)
{
    std::printf("FIG %s %.3f\n", name.constData(), value);
    std::fflush(stdout);
}

// Runs the event loop until done() holds; false when it did not within the time.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    const double start = nowMs();
    while (!done()) {
        if (nowMs() - start > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Not timed: a bare X server has no window manager to give the focus back.
inline void activate(QWidget *window)
{
    if (window->isActiveWindow())
        return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        std::fprintf(stderr, "window not activated\n");
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double maximum(const std::vector<double> &v)
{
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

struct TreeMemory
{
    double pssMiB = 0;
    double ussMiB = 0;
    int processes = 0;
};

// The process and its descendants, walked as the soak test walks them. With details, one
// line per process on stderr.
inline TreeMemory treeMemory(pid_t root = getpid(), bool details = true)
{
    TreeMemory m;
    for (pid_t pid : kelvane::test::processTree(root)) {
        const kelvane::test::ProcessMemory p = kelvane::test::processMemory(pid);
        if (p.pss < 0)
            continue;
        m.pssMiB += p.pss / 1024.0;
        m.ussMiB += p.uss / 1024.0;
        ++m.processes;
        if (details) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            QByteArray args = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
            args.replace('\0', ' ');
            std::fprintf(stderr, "  pss %8.1f MiB  uss %8.1f MiB  %d %s\n", p.pss / 1024.0,
                         p.uss / 1024.0, int(pid), args.left(100).constData());
        }
    }
    return m;
}

// Notes the first paint of every page window that was not there when it was armed.
class FirstPaint : public QObject
{
public:
    std::map<QObject *, double> painted;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QMdiSubWindow *>(watched)
            && !painted.count(watched))
            painted[watched] = nowMs();
        return false;
    }
};

inline bool writeLocalPages(const QString &dir, int count);

// The settings come from the current directory; without them a message box would wait.
// Makes dir that directory, with that many local pages beside the settings.
inline bool startIn(const QTemporaryDir &dir, int pages = 0)
{
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    if (!dir.isValid() || (pages > 0 && !writeLocalPages(dir.path(), pages))
        || !config.open(QIODevice::WriteOnly)
        || config.write("[main]\r\nhomepage=about:blank\r\nshowcaptions=1\r\n") < 0)
        return false;
    config.close();
    return QDir::setCurrent(dir.path());
}

// Counts the repaints of a top-level window: each one recomposes all of it once a web
// view is in it.
class FrameDraws : public QObject
{
public:
    explicit FrameDraws(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest)
            ++count;
        return false;
    }

private:
    QWidget *m_window;
};

// Watches the X server for top-level windows being mapped and unmapped. With no
// window manager (bare Xvfb) every top-level window is a child of the root window,
// so the root's substructure events tell when a window really reaches the screen.
class MapWatch
{
public:
    struct Event
    {
        double ms;
        bool mapped; // else unmapped
        uint32_t window;
    };

    MapWatch()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        // A round trip, so that nothing mapped after this returns is missed.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~MapWatch()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool isValid() const { return m_connection != nullptr; }

    // Collects what has arrived, waiting at most timeoutMs for the first event.
    void poll(int timeoutMs = 0)
    {
        if (!m_connection)
            return;
        pollfd fd { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        if (timeoutMs > 0)
            ::poll(&fd, 1, timeoutMs);
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_connection)) {
            const double ms = nowMs();
            switch (e->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                auto *map = reinterpret_cast<xcb_map_notify_event_t *>(e);
                // Menus and tool tips are not windows the user would see flicker.
                if (!map->override_redirect)
                    m_events.push_back({ ms, true, map->window });
                break;
            }
            case XCB_UNMAP_NOTIFY:
                m_events.push_back(
                    { ms, false, reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window });
                break;
            default:
                break;
            }
            free(e);
        }
    }

    // Whether the top strip of window (where a menu bar's titles are) shows more than
    // one colour: something has been drawn there.
    bool topStripDrawn(uint32_t window)
    {
        if (!m_connection)
            return false;
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 160, 16, ~0u),
            nullptr);
        if (!image)
            return false;
        const int length = xcb_get_image_data_length(image) / 4;
        const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
        bool drawn = false;
        for (int i = 1; i < length && !drawn; ++i)
            drawn = (pixels[i] & 0xffffff) != (pixels[0] & 0xffffff);
        free(image);
        return drawn;
    }

    const std::vector<Event> &events() const { return m_events; }
    void clear() { m_events.clear(); }
    int count(bool mapped) const
    {
        return int(std::count_if(m_events.begin(), m_events.end(),
                                 [mapped](const Event &e) { return e.mapped == mapped; }));
    }

private:
    xcb_connection_t *m_connection = nullptr;
    std::vector<Event> m_events;
};

// A few kilobytes of text like a real local page: headings, paragraphs, a table,
// Cyrillic in UTF-8. Each number gives a different page.
inline QByteArray localPage(int number)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Страница "
        + QByteArray::number(number) + "</title></head><body>\n";
    for (int section = 0; section < 12; ++section) {
        html += "<h2>Раздел " + QByteArray::number(section + 1) + "</h2>\n";
        for (int p = 0; p < 4; ++p)
            html += "<p>Пример текста страницы номер " + QByteArray::number(number) + ", абзац "
                + QByteArray::number(p)
                + ". The quick brown fox jumps over the lazy dog; съешь же ещё этих мягких "
                  "французских булок, да выпей чаю. <a href=\"page"
                + QByteArray::number(number % 10 + 1) + ".html\">дальше</a></p>\n";
        html += "<table border=\"1\"><tr><td>1</td><td>два</td><td>3.0</td></tr>"
                "<tr><td>4</td><td>пять</td><td>6.0</td></tr></table>\n";
    }
    return html + "</body></html>\n";
}

inline bool writeLocalPages(const QString &dir, int count)
{
    for (int i = 1; i <= count; ++i) {
        QFile file(dir + QStringLiteral("/page%1.html").arg(i));
        const QByteArray bytes = localPage(i);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The memory of this process alone (not the engine's helper processes), in KiB, while
// windows are opened and closed one after another: once after the first window, at a
// few points on the way, so that a plateau or a line shows, and at the end. Both the
// unique set and its private dirty part (what the process wrote itself, which other
// processes coming and going do not move). With trim, the heap hands its free pages
// back before each reading: what is left then is held, not merely fragmented.
class Churn
{
public:
    explicit Churn(bool trim) : m_trim(trim) { }

    // Lets the engine finish what it does after a load or a close, then reads.
    kelvane::test::ProcessMemory read(int settleMs = 2000) const
    {
        // Drawn whole first: Qt keeps the image it last handed to the GPU (the size of
        // what was drawn last) until the next drawing, megabytes for a whole frame.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->update();
        }
        QTest::qWait(settleMs);
        if (m_trim)
            malloc_trim(0);
        return kelvane::test::processMemory(getpid());
    }

    void first()
    {
        m_first = read();
        std::printf("%s: after the first window uss %ld KiB, private dirty %ld KiB\n", what(),
                    m_first.uss, m_first.privateDirty);
    }

    // Readings after `windows` have been opened and closed; the last one makes the figures.
    kelvane::test::ProcessMemory point(int windows, int settleMs = 2000)
    {
        const kelvane::test::ProcessMemory m = read(settleMs);
        std::printf("%s: after %d windows opened and closed, uss %ld KiB (%+.2f %%, %.1f KiB per "
                    "window), private dirty %ld KiB (%+.2f %%, %.1f KiB per window)\n",
                    what(), windows, m.uss, growth(m.uss, m_first.uss),
                    perWindow(m.uss, m_first.uss, windows), m.privateDirty,
                    growth(m.privateDirty, m_first.privateDirty),
                    perWindow(m.privateDirty, m_first.privateDirty, windows));
        std::fflush(stdout);
        return m;
    }

    void last(int windows)
    {
        const kelvane::test::ProcessMemory m = point(windows, 3000);
        const QByteArray prefix = m_trim ? "churn_trimmed_" : "churn_";
        const QByteArray n = QByteArray::number(windows);
        for (const auto &[kind, was, now] :
             { std::tuple<QByteArray, long, long>("uss", m_first.uss, m.uss),
               std::tuple<QByteArray, long, long>("dirty", m_first.privateDirty,
                                                  m.privateDirty) }) {
            figure(prefix + kind + "_after_first_kib", double(was));
            figure(prefix + kind + "_after_" + n + "_kib", double(now));
            figure(prefix + kind + "_growth_percent", growth(now, was));
            figure(prefix + kind + "_kib_per_window", perWindow(now, was, windows));
        }
    }

private:
    const char *what() const { return m_trim ? "trimmed before each reading" : "untrimmed"; }
    static double growth(long now, long was) { return 100.0 * double(now - was) / double(was); }
    static double perWindow(long now, long was, int windows)
    {
        return windows > 0 ? double(now - was) / windows : 0;
    }

    bool m_trim = false;
    kelvane::test::ProcessMemory m_first;
};

// How many objects of each class live under each of the roots, and how many widgets the
// application holds: taken before and after windows come and go, the classes that grew
// are what the closed windows left behind.
using Census = std::map<QByteArray, int>;

inline Census census(const QList<QObject *> &roots)
{
    Census counts;
    for (QObject *root : roots) {
        if (!root)
            continue;
        const QByteArray owner = root->metaObject()->className();
        for (const QObject *o : root->findChildren<QObject *>())
            ++counts[owner + " > " + o->metaObject()->className()];
    }
    for (const QWidget *w : QApplication::allWidgets())
        ++counts[QByteArray("widget ") + w->metaObject()->className()];
    return counts;
}

inline void printCensusGrowth(const Census &before, const Census &after)
{
    int grown = 0;
    for (const auto &[name, count] : after) {
        const auto was = before.find(name);
        const int had = was == before.end() ? 0 : was->second;
        if (count > had) {
            std::printf("objects left: %s %d -> %d\n", name.constData(), had, count);
            ++grown;
        }
    }
    if (!grown)
        std::printf("objects left: none (%zu kinds counted)\n", after.size());
}

// Opens, loads and closes one window count times through step(i), false when it failed,
// with the memory read around it and the objects under roots counted before and after;
// the process's exit status.
inline int churnWindows(int count, bool trim, const QList<QObject *> &roots,
                        const std::function<bool(int)> &step)
{
    Churn churn(trim);
    churn.first();
    const Census before = census(roots);
    for (int i = 1; i <= count; ++i) {
        if (!step(i))
            return 1;
        if (i % 50 == 0 && i < count)
            churn.point(i);
    }
    churn.last(count);
    printCensusGrowth(before, census(roots));
    return 0;
}

// A window that deletes itself once idle: the event loop runs, deferred deletions
// included, until it has really gone.
template<typename T>
bool waitGone(const QPointer<T> &window, int timeoutMs = 20000)
{
    const double start = nowMs();
    while (window) {
        if (nowMs() - start > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace bench
