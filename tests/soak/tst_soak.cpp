// A long run of the program's everyday work on local pages: page windows opened
// and closed, navigations in one window, bookmarks added from two windows. What
// must hold afterwards is checked; the memory of the process tree (the program
// and the engine's helper processes) is printed as figures only.

#include "browser/webbrowser.h"
#include "core/codepage.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"

#include "support/memory.h"
#include "support/pagewindows.h"
#include "support/program.h"

#include <QAction>
#include <QComboBox>
#include <QMap>
#include <QMdiArea>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kelvane;
using namespace kelvane::test;

namespace {

constexpr int pageCount = 100;
constexpr int pageWindows = 200;
constexpr int navigations = 1000;
constexpr int bookmarkAdds = 1000;
constexpr int bookmarkKeys = 600; // the adds after these repeat them in capitals

QString kB(qint64 value)
{
    return QStringLiteral("%1 MB").arg(double(value) / 1024, 0, 'f', 1);
}

// Proportional set size of this process and of all its descendants (the
// engine's helper processes), in kB. Shared pages are split among every
// process on the machine that maps them, so that figure moves with whatever
// else runs; the private pages (what the tree alone holds) do not.
struct Memory
{
    qint64 program = 0;
    qint64 engine = 0;
    qint64 privatePages = 0;
    qint64 programPrivate = 0;
    int engineProcesses = 0;
    qint64 total() const { return program + engine; }
    QString text() const
    {
        return QStringLiteral("PSS %1 (the program %2, %3 engine processes %4); private %5 (the "
                              "program %6)")
            .arg(kB(total()), kB(program))
            .arg(engineProcesses)
            .arg(kB(engine), kB(privatePages), kB(programPrivate));
    }
};

Memory treePss()
{
    const QList<pid_t> tree = processTree(pid_t(QCoreApplication::applicationPid()));
    Memory memory;
    for (qsizetype i = 0; i < tree.size(); ++i) {
        const ProcessMemory process = processMemory(tree[i]);
        if (process.pss < 0)
            continue; // ended meanwhile
        if (i == 0) {
            memory.program = process.pss;
            memory.programPrivate = process.uss;
        } else {
            memory.engine += process.pss;
            ++memory.engineProcesses;
        }
        memory.privatePages += process.uss;
    }
    return memory;
}

// The figure once the engine has had time to give back what closed windows and earlier
// pages held. The local pages share one render process, which no window's close ends, so
// no process's end marks the moment; the figure is only printed.
Memory settledPss()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(3000); // no event says when the engine has given its memory back
    return treePss();
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void openAndClosePageWindows();
    void navigateOneWindow();
    void addBookmarksFromTwoWindows();
    void programStillAnswers();

private:
    TMainForm &frame() { return m_program->frame(); }
    QString page(int n) const
    {
        return m_pages.filePath(QStringLiteral("p%1.html").arg(n, 3, 10, QLatin1Char('0')));
    }
    void focus(TMDIChild *window);

    QTemporaryDir m_pages;
    std::unique_ptr<Program> m_program;
    QPointer<TMDIChild> m_first;
    QPointer<TMDIChild> m_second;
    QStringList m_expectedHistory;
    QByteArray m_expectedBookmarks;
    Memory m_first0; // after the first page window
};

void TestSoak::focus(TMDIChild *window)
{
    addressBox(window)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(window));
}

void TestSoak::initTestCase()
{
    QVERIFY(m_pages.isValid());
    for (int n = 0; n < pageCount; ++n) {
        QFile file(page(n));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                  "<title>Страница %1</title><style>p{color:#%1}</style></head>"
                                  "<body><h1>Страница %1</h1><p>%2</p><a href=\"p000.html\">0</a>"
                                  "</body></html>")
                       .arg(n, 3, 10, QLatin1Char('0'))
                       .arg(QStringLiteral("Текст страницы. ").repeated(50 + n))
                       .toUtf8());
    }
    QFile::remove(kelvane::BookmarkFile::defaultFileName());
    m_program = std::make_unique<Program>(QByteArray());
    QVERIFY(m_program->start());

    m_first = frame().CreatePageWindow(page(0));
    QVERIFY(m_first);
    QSignalSpy done(m_first->browser(), &TWebBrowser::DownloadComplete);
    QVERIFY(done.wait(30000));
    m_expectedHistory << page(0);
    const Memory memory = settledPss();
    m_first0 = memory;
    qInfo("memory after the first page window: %s", qPrintable(memory.text()));
}

void TestSoak::cleanupTestCase()
{
    m_program.reset();
    QFile::remove(kelvane::BookmarkFile::defaultFileName());
}

void TestSoak::openAndClosePageWindows()
{
    qsizetype widgets = 0;
    for (int i = 0; i < pageWindows; ++i) {
        const QString file = page(1 + i % (pageCount - 1));
        QPointer<TMDIChild> window = frame().CreatePageWindow(file);
        QVERIFY(window);
        QSignalSpy done(window->browser(), &TWebBrowser::DownloadComplete);
        QVERIFY2(done.wait(30000), qPrintable(file));
        QCOMPARE(window->windowTitle(), QStringLiteral("Kelvane '%1'").arg(file));
        QCOMPARE(frame().pageWindowCount(), 2);
        window->close();
        QTRY_VERIFY(window.isNull());
        // A closed window takes all its widgets with it (the first few windows
        // may leave widgets that Qt makes once, on first use).
        if (i == 9)
            widgets = QApplication::allWidgets().size();
        // The trend tells a leak (steady growth) from caches filling up (a plateau).
        if ((i + 1) % 50 == 0 && i + 1 != pageWindows)
            qInfo("memory after %d page windows: %s", i + 1, qPrintable(settledPss().text()));
    }
    QCOMPARE(frame().pageWindowCount(), 1);
    QCOMPARE(QApplication::allWidgets().size(), widgets);

    const Memory memory = settledPss();
    const auto change = [](qint64 now, qint64 then) {
        return 100.0 * double(now - then) / double(then);
    };
    qInfo("memory after %d page windows opened and closed: %s; against the figure after the first "
          "window: PSS %+.1f%%, private %+.1f%%, the program's private %+.1f%%",
          pageWindows, qPrintable(memory.text()), change(memory.total(), m_first0.total()),
          change(memory.privatePages, m_first0.privatePages),
          change(memory.programPrivate, m_first0.programPrivate));
}

void TestSoak::navigateOneWindow()
{
    QVERIFY(m_first);
    frame().clientArea()->setActiveSubWindow(m_first);
    // A fixed walk over the pages with repeats, so that the history has to drop
    // earlier entries of the same address.
    quint32 x = 12345;
    for (int i = 0; i < navigations; ++i) {
        x = x * 1103515245u + 12345u;
        const QString file = page(int((x >> 16) % pageCount));
        QVERIFY2(typeAddress(m_first, file, 30000), qPrintable(file));
        m_expectedHistory.removeAll(file);
        m_expectedHistory.append(file);
    }
    QStringList history;
    for (const QByteArray &line : m_first->history().lines())
        history << codepage::decode(line);
    QCOMPARE(history, m_expectedHistory);
    QCOMPARE(addressBox(m_first)->count(), int(m_expectedHistory.size()));

    const Memory memory = settledPss();
    qInfo("memory after %d navigations in one window: %s", navigations, qPrintable(memory.text()));
}

void TestSoak::addBookmarksFromTwoWindows()
{
    QVERIFY(m_first);
    m_second = frame().CreatePageWindow(QStringLiteral("Kelvane 2"));
    QVERIFY(m_second);

    // Each add goes to the other window than the last one, which reloads the
    // file on activation, so nothing that the other window added is lost. The
    // later adds repeat earlier addresses in capitals and replace them.
    QMap<int, QByteArray> expected;
    for (int i = 0; i < bookmarkAdds; ++i) {
        TMDIChild *window = i % 2 ? m_second : m_first;
        focus(window);
        QList<QByteArray> before = expected.values();
        QTRY_COMPARE(window->bookmarks().lines(), before);

        const int key = i % bookmarkKeys;
        QByteArray address =
            QByteArray("http://soak.test/") + QByteArray::number(key).rightJustified(4, '0');
        if (i >= bookmarkKeys)
            address = address.toUpper();
        addressBox(window)->setEditText(QString::fromLatin1(address));
        child<QAction>(window, "N4")->trigger();
        expected.insert(key, address);
        QCOMPARE(window->bookmarks().lines(), expected.values());
    }

    for (const QByteArray &line : expected)
        m_expectedBookmarks += line + "\r\n";
    QFile file(kelvane::BookmarkFile::defaultFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_expectedBookmarks);

    const Memory memory = settledPss();
    qInfo("memory after %d bookmark adds in two windows: %s", bookmarkAdds,
          qPrintable(memory.text()));
}

void TestSoak::programStillAnswers()
{
    QVERIFY(m_first && m_second);
    m_second->close();
    QTRY_VERIFY(m_second.isNull());

    // A new window, by the command a user gives, shows the bookmarks and browses.
    TMDIChild *window = newPage(frame());
    QVERIFY(window && window != m_first);
    QCOMPARE(window->windowTitle(), QStringLiteral("Kelvane 2"));
    QCOMPARE(LineList::joinLines(window->bookmarks().lines()), m_expectedBookmarks);
    QVERIFY(typeAddress(window, page(7), 30000));
    QCOMPARE(window->windowTitle(), QStringLiteral("Kelvane '%1'").arg(page(7)));
    QCOMPARE(window->statusText(), QStringLiteral("Загруженно: ") + page(7));

    // The window that did the navigations still goes back, and books the page it went to.
    focus(m_first);
    QSignalSpy started(m_first->browser(), &TWebBrowser::BeforeNavigate2);
    child<QToolButton>(m_first, "ToolButton1")->click();
    QVERIFY(started.wait(30000));
    const QString back = started.first().first().toString();
    QVERIFY2(back.startsWith(m_pages.path()), qPrintable(back));
    QCOMPARE(codepage::decode(m_first->history().lines().last()), back);
    QCOMPARE(addressBox(m_first)->currentText(), back);
}

KELVANE_PROGRAM_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
