// Figures for the bookmarks panel on the real frame: how long an activation takes
// until the panel shows the list reloaded from "pages.kvn", with the file changed
// before each activation and with the file and the list as the window last loaded
// them; what the load costs beside a plain read of the file; and what an add costs
// with a long list. Nothing here asserts a speed.
//
//   bench_bookmarks [RUNS]
//
// It writes "pages.kvn" beside itself (its own folder of the build) and removes it.

#include "benchutil.h"
#include "core/codepage.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QListView>
#include <QMdiArea>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <map>

using bench::activate;
using bench::figure;
using bench::median;
using bench::nowMs;
using bench::waitFor;
using kelvane::LineList;

namespace {

// Like an address typed or bookmarked: about 60 bytes, some with Cyrillic words.
QByteArray bookmark(QRandomGenerator &rng)
{
    static const char *const words[] = { "news", "mail",  "shop", "forum", "wiki",
                                         "maps", "video", "blog", "docs",  "music" };
    static const QByteArray cyrillic[] = { kelvane::codepage::encode(u"новости"),
                                           kelvane::codepage::encode(u"Погода"),
                                           kelvane::codepage::encode(u"каталог") };
    const auto word = [&] { return QByteArray(words[rng.bounded(int(std::size(words)))]); };
    QByteArray line = rng.bounded(3) ? "http://www." : "http://";
    line += word() + QByteArray::number(rng.bounded(1000)) + ".ru/" + word() + '/';
    if (rng.bounded(5) == 0)
        line += cyrillic[rng.bounded(int(std::size(cyrillic)))] + '/';
    return line + "page" + QByteArray::number(rng.bounded(1000000)) + ".html";
}

bool writeFile(const QString &name, const QList<QByteArray> &lines)
{
    QFile file(name);
    const QByteArray bytes = LineList::joinLines(lines);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The plainest read of the file: one QString per line, no order, no list.
QList<QString> plainRead(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QList<QString> lines;
    const char *p = data.constData();
    const char *const end = p + data.size();
    while (p != end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
        const char *stop = nl ? nl : end;
        lines.append(QString::fromLatin1(p, stop - (stop > p && stop[-1] == '\r' ? 1 : 0) - p));
        p = nl ? nl + 1 : end;
    }
    return lines;
}

class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    kelvane::Application app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QTemporaryDir dir;
    if (!bench::startIn(dir))
        return 1;
    const QString file = kelvane::BookmarkFile::defaultFileName();
    if (QFile::exists(file)) {
        std::fprintf(stderr, "%s exists: not touching it\n", qPrintable(file));
        return 1;
    }
    // Gone however the run ends.
    const auto removeFile = qScopeGuard([&] { QFile::remove(file); });

    auto windows = kelvane::createWindows();
    TMainForm *frame = windows->MainForm.get();
    frame->resize(1200, 900);
    frame->show();
    activate(frame);
    // Two page windows side by side, each with its panel shown.
    TMDIChild *pages[2] = { frame->CreatePageWindow(QStringLiteral("Kelvane 1")),
                            frame->CreatePageWindow(QStringLiteral("Kelvane 2")) };
    PaintWatch watches[2];
    for (int i = 0; i < 2; ++i) {
        pages[i]->setGeometry(i * 590, 0, 580, 800);
        pages[i]->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
        pages[i]
            ->findChild<QListView *>(QStringLiteral("ListBox1"))
            ->viewport()
            ->installEventFilter(&watches[i]);
    }
    QTest::qWait(500);

    // One activation of a page window that is not the active one: the keyboard focus moves
    // to it, and the time runs until its panel has painted. Then FormActivate() alone, as
    // the activation calls it; into timing, unless that is null (a run to warm up). False
    // when the panel did not show the list shown() wants.
    struct Timing
    {
        std::vector<double> activation, handler;
    };
    const auto timeActivation = [&](int which, Timing *timing, const std::function<bool()> &shown) {
        TMDIChild *target = pages[which];
        PaintWatch &watch = watches[which];
        activate(frame);
        QTest::qWait(50);
        watch.painted = false;
        const double start = nowMs();
        frame->clientArea()->setActiveSubWindow(target);
        const bool ok = waitFor([&] { return watch.painted; });
        const double ms = nowMs() - start;
        if (!ok || !shown()) {
            std::fprintf(stderr, "the panel did not show the reloaded list\n");
            return false;
        }
        const double h0 = nowMs();
        target->FormActivate();
        const double h1 = nowMs();
        if (!shown()) {
            std::fprintf(stderr, "the handler did not keep the list\n");
            return false;
        }
        if (timing) {
            timing->activation.push_back(ms);
            timing->handler.push_back(h1 - h0);
        }
        return true;
    };
    std::map<QByteArray, double> activations; // medians by key
    const auto row = [&](const char *what, int n, const char *order, const Timing &timing,
                         const QByteArray &key, double load = -1) {
        activations[key] = median(timing.activation);
        std::printf("%-22s %-8d %-10s %16.2f %18.2f %14s\n", what, n, order,
                    median(timing.activation), median(timing.handler),
                    load < 0 ? "-" : QByteArray::number(load, 'f', 2).constData());
        figure("activation_" + key + "_ms", median(timing.activation));
        figure("activation_handler_" + key + "_ms", median(timing.handler));
    };

    QRandomGenerator rng(1251);
    std::printf("%-22s %-8s %-10s %16s %18s %14s\n", "", "entries", "file", "activation (ms)",
                "handler only (ms)", "load only (ms)");
    std::printf("(activation: focus moved to the other page window until its panel has painted\n"
                " the list; handler: FormActivate() alone; load: the file into a list)\n");
    // The lists kept for the figures with an unchanged file: 1,000 lines fill the panel.
    QList<QByteArray> ordered1k, ordered100k, shuffled100k;
    // One entry: what an activation costs whatever the list (repaint of the windows).
    for (const int n : { 1, 1000, 10000, 100000 }) {
        QList<QByteArray> shuffled;
        for (int i = 0; i < n; ++i)
            shuffled.append(bookmark(rng));
        // The file as this program writes it (in order), and one written by hand (not).
        LineList sorted(LineList::Order::Sorted);
        if (!writeFile(file, shuffled))
            return 1;
        sorted.load(file);
        const QList<QByteArray> ordered = sorted.lines();
        if (n == 1000)
            ordered1k = ordered;
        if (n == 100000) {
            ordered100k = ordered;
            shuffled100k = shuffled;
        }
        for (const bool inOrder : { true, false }) {
            if (n == 1 && !inOrder)
                continue;
            QList<QByteArray> lines = inOrder ? ordered : shuffled;
            Timing timing;
            std::vector<double> loadOnly;
            for (int r = 0; r <= runs; ++r) {
                // A line of its own each time, so that the panel proves the reload.
                const QByteArray marker = "http://zzzz.marker" + QByteArray::number(r) + ".ru/";
                lines.last() = marker;
                if (!writeFile(file, lines))
                    return 1;
                TMDIChild *target = pages[r % 2];
                if (!timeActivation(r % 2, r > 0 ? &timing : nullptr,
                                    [&] { return target->bookmarks().lines().contains(marker); }))
                    return 1;
                const double l0 = nowMs();
                LineList list(LineList::Order::Sorted);
                list.load(file);
                if (r > 0)
                    loadOnly.push_back(nowMs() - l0);
            }
            const QByteArray key = QByteArray::number(n) + (inOrder ? "" : "_shuffled");
            row("file changed", n, inOrder ? "in order" : "shuffled", timing, key,
                median(loadOnly));
            figure("load_" + key + "_ms", median(loadOnly));
        }
    }

    // The file and the list as the window last loaded them: every activation after the
    // first of each window. A file changed within the last seconds is read again at every
    // activation (its times cannot yet tell a later write from it), so the file is left to
    // settle first.
    const auto unchanged = [&](const QList<QByteArray> &lines, const QList<QByteArray> &shown,
                               const char *order, const QByteArray &key) {
        if (!writeFile(file, lines))
            return false;
        QTest::qWait(3500);
        Timing timing;
        for (int r = 0; r <= runs + 2; ++r) {
            TMDIChild *target = pages[r % 2];
            // The first activation of each window loads the file.
            if (!timeActivation(r % 2, r < 2 ? nullptr : &timing,
                                [&] { return target->bookmarks().lines() == shown; }))
                return false;
        }
        row("file unchanged", int(lines.size()), order, timing, "unchanged_" + key);
        return true;
    };
    const QList<QByteArray> one { "http://www.example.ru/" };
    if (!unchanged(one, one, "in order", "1")
        || !unchanged(ordered1k, ordered1k, "in order", "1000")
        || !unchanged(ordered100k, ordered100k, "in order", "100000")
        || !unchanged(shuffled100k, ordered100k, "shuffled", "100000_shuffled"))
        return 1;

    // The file unchanged, but a bookmark taken off this window's list ("&Удалить закладку"):
    // the activation brings it back from the file.
    {
        if (!writeFile(file, ordered100k))
            return 1;
        QTest::qWait(3500);
        Timing timing;
        for (int r = 0; r <= runs + 2; ++r) {
            TMDIChild *target = pages[r % 2];
            auto *list = target->findChild<QListView *>(QStringLiteral("ListBox1"));
            if (r >= 2) {
                list->selectionModel()->select(list->model()->index(r, 0),
                                               QItemSelectionModel::ClearAndSelect);
                target->findChild<QAction *>(QStringLiteral("N6"))->trigger();
                if (target->bookmarks().count() != ordered100k.size() - 1) {
                    std::fprintf(stderr, "the bookmark was not removed\n");
                    return 1;
                }
            }
            if (!timeActivation(r % 2, r < 2 ? nullptr : &timing,
                                [&] { return target->bookmarks().lines() == ordered100k; }))
                return 1;
        }
        row("removed in the window", int(ordered100k.size()), "in order", timing, "removed_100000");
    }
    for (const char *key : { "unchanged_1000", "unchanged_100000", "unchanged_100000_shuffled" }) {
        const double ratio = activations[key] / activations["unchanged_1"];
        std::printf("activation %s over unchanged_1: %.2f\n", key, ratio);
        figure(QByteArray("activation_ratio_") + key, ratio);
    }

    // The load beside the plainest read of the same file, outside any window: into a list
    // that holds the file as it was before a change (its last line another), as a page
    // window's does, and into an empty one, as a new page window's.
    std::printf("\n%-36s %12s %12s %8s\n", "100,000 lines", "load (ms)", "plain (ms)", "ratio");
    for (const bool inOrder : { true, false }) {
        for (const bool held : { true, false }) {
            QList<QByteArray> lines = inOrder ? ordered100k : shuffled100k;
            std::vector<double> loads, plains;
            LineList list(LineList::Order::Sorted);
            for (int r = 0; r <= runs; ++r) {
                lines.last() = "http://zzzz.marker" + QByteArray::number(r) + ".ru/";
                if (!writeFile(file, lines))
                    return 1;
                if (!held)
                    list.clear();
                const double t0 = nowMs();
                const QList<QString> plain = plainRead(file);
                const double t1 = nowMs();
                list.load(file);
                const double t2 = nowMs();
                if (plain.size() != 100000 || list.count() != 100000)
                    return 1;
                if (r > 0) {
                    plains.push_back(t1 - t0);
                    loads.push_back(t2 - t1);
                }
            }
            const QByteArray what = QByteArray(inOrder ? "in order" : "shuffled")
                + (held ? ", after a change" : ", into an empty list");
            std::printf("%-36s %12.2f %12.2f %8.2f\n", what.constData(), median(loads),
                        median(plains), median(loads) / median(plains));
            const QByteArray key =
                QByteArray(inOrder ? "100000" : "100000_shuffled") + (held ? "" : "_empty");
            figure("load_alone_" + key + "_ms", median(loads));
            figure("load_over_plain_" + key, median(loads) / median(plains));
            if (held)
                figure("plain_read_" + QByteArray(inOrder ? "100000" : "100000_shuffled") + "_ms",
                       median(plains));
        }
    }

    // Add with 100,000 entries in the list: the menu command, file write included.
    TMDIChild *page = pages[1];
    activate(frame);
    frame->clientArea()->setActiveSubWindow(page);
    waitFor([&] { return page->bookmarks().count() == 100000; });
    auto *box = page->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *add = page->findChild<QAction *>(QStringLiteral("N4"));
    std::vector<double> adds, saves;
    for (int r = 0; r <= runs; ++r) {
        box->setEditText(QStringLiteral("http://example.org/added/%1.html").arg(r));
        const double start = nowMs();
        add->trigger();
        adds.push_back(nowMs() - start);
        // The save alone, for the share of the file write.
        const double s0 = nowMs();
        page->bookmarks().save(dir.filePath(QStringLiteral("copy.kvn")));
        saves.push_back(nowMs() - s0);
    }
    adds.erase(adds.begin());
    saves.erase(saves.begin());
    std::printf("add with %lld entries: %.2f ms (of which the file save %.2f ms)\n",
                qlonglong(page->bookmarks().count()), median(adds), median(saves));
    figure("add_100000_ms", median(adds));
    figure("save_100000_ms", median(saves));

    windows.reset();
    return 0;
}
