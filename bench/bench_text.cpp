// Figures only: how long "show as text" takes until the text is on screen, the
// longest the event loop stands still meanwhile, and how much memory the text
// window holds afterwards. Nothing here asserts a speed.
//
//   bench_text [RUNS]        (under xvfb-run, or with QT_QPA_PLATFORM=offscreen)
//   bench_text floor [RUNS]  the same on a bare QPlainTextEdit, the least Qt can do
//
// It calls what the page menu's "Показать как текст" calls, showFileAsText(),
// with the window hidden before each run, as it is before its first showing:
// on a Windows-1251 page of 1 MB and 20 MB, and on the 20 MB page in UTF-8.

#include "benchutil.h"
#include "core/codepage.h"
#include "core/savefile.h"
#include "core/textfile.h"
#include "text/textwindow.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <malloc.h>

namespace {

// A page's source: markup, Cyrillic in Windows-1251, CR LF, lines of 40 to 120 bytes;
// or the same page in UTF-8, cut after a whole line so that it stays valid UTF-8.
QByteArray pageSource(qsizetype size, bool utf8)
{
    const QByteArray lines[] = {
        "<p class=\"text\">\xcf\xf0\xe8\xec\xe5\xf0 \xf2\xe5\xea\xf1\xf2\xe0 "
        "\xf1\xf2\xf0\xe0\xed\xe8\xf6\xfb, \xea\xee\xf2\xee\xf0\xfb\xe9 "
        "\xef\xe5\xf0\xe5\xed\xee\xf1\xe8\xf2\xf1\xff \xef\xee "
        "\xf1\xeb\xee\xe2\xe0\xec.</p>\r\n",
        "<a href=\"http://example.org/page.html\">example</a>\r\n",
        "<td align=\"right\">12\xa0\xea\xec</td><td>\xb9 5</td>\r\n",
        "\r\n",
    };
    QByteArray out;
    out.reserve(size);
    if (utf8) {
        for (int i = 0;; ++i) {
            const QByteArray line = kelvane::codepage::decode(lines[i % 4]).toUtf8();
            if (out.size() + line.size() > size)
                return out;
            out += line;
        }
    }
    for (int i = 0; out.size() < size; ++i)
        out += lines[i % 4];
    out.truncate(size);
    return out;
}

long residentKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Waits until the text box has painted once since it was armed.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool floor = argc > 1 && qstrcmp(argv[1], "floor") == 0;
    const int runs = argc > 1 + floor ? std::max(1, atoi(argv[1 + floor])) : 5;

    QTemporaryDir dir;
    TForm2 form;
    // The floor: read the bytes, the cheapest decoding, a bare text box of the same size.
    QPlainTextEdit bare;
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setGeometry(193, 107, 447, 289);
    QWidget *window = floor ? static_cast<QWidget *>(&bare) : &form;
    auto *memo = floor ? &bare : form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    const auto showAsText = [&](const QString &name) {
        if (!floor) {
            form.showFileAsText(name);
            return;
        }
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // The text box itself takes CR LF as one line break.
        bare.setPlainText(QString::fromLatin1(file.readAll()));
        bare.show();
    };
    PaintWatch watch;
    memo->viewport()->installEventFilter(&watch);

    // The window shown once, empty: what it holds before any text.
    window->show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    window->hide();
    malloc_trim(0);
    const long baseline = residentKiB("VmRSS:");

    // Ticks as often as the event loop lets it: the longest gap is the longest freeze.
    std::vector<double> ticks;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ticks.push_back(bench::nowMs()); });
    ticker.start();

    std::printf("%-6s %12s %12s %14s %14s %12s %10s\n", "file", "shown (ms)", "worst (ms)",
                "call only (ms)", "freeze (ms)", "held (MiB)", "held/file");
    struct Case
    {
        qsizetype size;
        bool utf8;
        const char *label;
        const char *key;
    };
    for (const Case &c : { Case { qsizetype(1) << 20, false, "1 MB", "1mb" },
                           Case { qsizetype(20) << 20, false, "20 MB", "20mb" },
                           Case { qsizetype(20) << 20, true, "20 MB8", "20mb_utf8" } }) {
        const qsizetype size = c.size;
        const QString name =
            dir.filePath(QStringLiteral("page%1%2.htm").arg(size).arg(c.utf8 ? "u" : ""));
        const QByteArray source = pageSource(size, c.utf8);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
            return 1;
        file.close();

        std::vector<double> shown, call, freeze;
        for (int r = 0; r < runs; ++r) {
            window->hide();
            memo->clear();
            QTest::qWait(200);
            watch.painted = false;

            ticks.clear();
            const double start = bench::nowMs();
            ticks.push_back(start);
            showAsText(name);
            call.push_back(bench::nowMs() - start);
            while (!watch.painted)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            shown.push_back(bench::nowMs() - start);
            // What the text box still does once it is shown (layout) counts too.
            QTest::qWait(500);
            double longest = 0;
            for (size_t i = 1; i < ticks.size(); ++i)
                longest = std::max(longest, ticks[i] - ticks[i - 1]);
            freeze.push_back(longest);
        }
        malloc_trim(0);
        const double held = (residentKiB("VmRSS:") - baseline) / 1024.0;
        // Our own share: reading the file and making its text, before the text box gets it.
        std::vector<double> ours;
        for (int r = 0; r < runs && !floor; ++r) {
            const double start = bench::nowMs();
            const QString text = kelvane::textFromFileBytes(kelvane::readFileContents(name)).text;
            ours.push_back(bench::nowMs() - start);
            if (text.isEmpty())
                return 1;
        }
        const double fileMiB = double(source.size()) / (1 << 20);
        std::printf("%s", floor ? "floor " : "");
        std::printf("%-6s %12.1f %12.1f %14.1f %14.1f %12.1f %10.2f\n", c.label,
                    bench::median(shown), bench::maximum(shown), bench::median(call),
                    bench::maximum(freeze), held, held / fileMiB);
        const char *key = c.key;
        if (!floor)
            std::printf(
                "       of which reading and decoding: %.1f ms\nFIG text_%s_read_decode_ms %.3f\n",
                bench::median(ours), key, bench::median(ours));
        std::printf("FIG text_%s_shown_ms %.3f\nFIG text_%s_freeze_ms %.3f\n"
                    "FIG text_%s_held_mib %.3f\nFIG text_%s_held_per_file %.3f\n",
                    key, bench::median(shown), key, bench::maximum(freeze), key, held, key,
                    held / fileMiB);
    }
    std::printf("peak resident: %.1f MiB\n", residentKiB("VmHWM:") / 1024.0);
    return 0;
}
