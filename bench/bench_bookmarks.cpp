// Figures for the bookmarks panel on the real frame: how long an activation takes
// until the panel shows the list reloaded from "pages.kvn", and what an add costs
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
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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

    QRandomGenerator rng(1251);
    std::printf("%-8s %-10s %18s %18s %14s\n", "entries", "file", "activation (ms)",
                "handler only (ms)", "load only (ms)");
    std::printf("(activation: focus moved to the other page window until its panel has painted\n"
                " the reloaded list; handler: FormActivate() alone; load: the file into a list)\n");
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
        for (const bool inOrder : { true, false }) {
            if (n == 1 && !inOrder)
                continue;
            QList<QByteArray> lines = inOrder ? ordered : shuffled;
            std::vector<double> activations, handler, loadOnly;
            for (int r = 0; r <= runs; ++r) {
                // A line of its own each time, so that the panel proves the reload.
                const QByteArray marker = "http://zzzz.marker" + QByteArray::number(r) + ".ru/";
                lines.last() = marker;
                if (!writeFile(file, lines))
                    return 1;
                TMDIChild *target = pages[r % 2];
                PaintWatch &watch = watches[r % 2];
                activate(frame);
                QTest::qWait(50);
                watch.painted = false;
                const double start = nowMs();
                // The keyboard focus moves to the other page window: an activation.
                frame->clientArea()->setActiveSubWindow(target);
                const bool ok = waitFor([&] { return watch.painted; });
                const double ms = nowMs() - start;
                if (!ok || !target->bookmarks().lines().contains(marker)) {
                    std::fprintf(stderr, "the panel did not show the reloaded list\n");
                    return 1;
                }
                // The activation handler alone, and the file load alone.
                const double h0 = nowMs();
                target->FormActivate();
                const double h1 = nowMs();
                LineList list(LineList::Order::Sorted);
                list.load(file);
                const double h2 = nowMs();
                if (r > 0) {
                    activations.push_back(ms);
                    handler.push_back(h1 - h0);
                    loadOnly.push_back(h2 - h1);
                }
            }
            std::printf("%-8d %-10s %18.2f %18.2f %14.2f\n", n, inOrder ? "in order" : "shuffled",
                        median(activations), median(handler), median(loadOnly));
            const QByteArray key = QByteArray::number(n) + (inOrder ? "" : "_shuffled");
            figure("activation_" + key + "_ms", median(activations));
            figure("activation_handler_" + key + "_ms", median(handler));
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

    QFile::remove(file);
    windows.reset();
    return 0;
}
