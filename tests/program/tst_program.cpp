// The program as it is shipped: the frame without the engine linked in, the engine's
// library loaded from beside the program once the frame is on screen.

#include "frame/application.h"
#include "frame/mainform.h"
#include "support/child.h"
#include "support/files.h"
#include "support/modals.h"
#include "support/webserver.h"
#include "support/widgets.h"
#include "text/textwindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvane::test;

namespace {

// Whether a library whose file name holds name is in this process.
bool libraryLoaded(const QString &name)
{
    return QString::fromLocal8Bit(readFile(QStringLiteral("/proc/self/maps"))).contains(name);
}

const QString engineLibrary = QStringLiteral("libQt6WebEngineCore");

// A folder holding config.ini, made current while it lives, as the program is started.
struct StartFolder
{
    QTemporaryDir dir;
    QString previous = QDir::currentPath();

    StartFolder()
    {
        if (!dir.isValid()
            || !writeFile(dir.filePath(QStringLiteral("config.ini")),
                          "[main]\r\nhomepage=about:blank\r\nshowcaptions=1\r\n"))
            qFatal("no folder to start the program in");
        QDir::setCurrent(dir.path());
    }
    ~StartFolder() { QDir::setCurrent(previous); }
};

QMdiSubWindow *onlyPageWindow(TMainForm &frame)
{
    const auto windows = frame.clientArea()->subWindowList();
    return windows.size() == 1 ? windows.constFirst() : nullptr;
}

QString statusOf(QMdiSubWindow *page)
{
    auto *panel = page->findChild<QLabel *>(QStringLiteral("StatusPanel"));
    return panel ? panel->text() : QString();
}

// Ctrl+N as the frame's command takes it, then an address typed and Enter: what the
// page window showed, once the page had loaded or 20 s had passed.
QJsonObject openPage(TMainForm &frame, const QString &address)
{
    QJsonObject report;
    frame.findChild<QAction *>(QStringLiteral("FileNew1"))->trigger();
    QMdiSubWindow *page = onlyPageWindow(frame);
    report[QStringLiteral("windows")] = int(frame.clientArea()->subWindowList().size());
    if (!page)
        return report;
    report[QStringLiteral("caption")] = page->windowTitle();
    QComboBox *box = addressBox(page);
    box->setEditText(address);
    QTest::keyClick(box, Qt::Key_Return);
    const bool loaded = QTest::qWaitFor(
        [page] { return statusOf(page).startsWith(QStringLiteral("Загруженно")); }, 20000);
    report[QStringLiteral("loaded")] = loaded;
    report[QStringLiteral("loaded caption")] = page->windowTitle();
    report[QStringLiteral("status")] = statusOf(page);
    return report;
}

// Ctrl+N at once, before the engine has come: the command waits for it.
const ChildRole earlyNewWindow("early-new-window", [](const QJsonObject &) {
    StartFolder folder;
    // From disk: the test waiting for this child serves no page meanwhile.
    const QString page = QDir(folder.dir.path()).filePath(QStringLiteral("hello.html"));
    writeFile(page, "<title>Hello</title>Hi");
    kelvane::Application app(childArgc(), childArgv());
    const auto windows = kelvane::createFrameFirst();
    windows->MainForm->show();
    QJsonObject report;
    report[QStringLiteral("engine before")] = libraryLoaded(engineLibrary);
    report[QStringLiteral("address")] = page;
    ModalAnswerer answerer;
    const QJsonObject opened = openPage(*windows->MainForm, page);
    for (auto it = opened.begin(); it != opened.end(); ++it)
        report[it.key()] = it.value();
    report[QStringLiteral("boxes")] = QJsonArray::fromStringList(answerer.names());
    return report;
});

// No engine library beside the program: the user is told, and the frame still works.
const ChildRole withoutEngine("without-engine", [](const QJsonObject &) {
    StartFolder folder;
    kelvane::Application app(childArgc(), childArgv());
    const auto windows = kelvane::createFrameFirst();
    TMainForm &frame = *windows->MainForm;
    QJsonObject report;
    QStringList told;
    {
        ModalAnswerer answerer;
        frame.show();
        // Told as the engine would have come, without anything pressed.
        report[QStringLiteral("told unasked")] =
            QTest::qWaitFor([&answerer] { return answerer.handled() == 1; }, 20000);
        auto *newWindow = frame.findChild<QAction *>(QStringLiteral("FileNew1"));
        newWindow->trigger();
        newWindow->trigger();
        // The menu recomputes its commands as it opens.
        frame.updateActions();
        report[QStringLiteral("new window enabled")] = newWindow->isEnabled();
        report[QStringLiteral("open enabled")] =
            frame.findChild<QAction *>(QStringLiteral("FileOpen1"))->isEnabled();
        for (const SeenModal &seen : answerer.seen())
            told.append(seen.text);
    }
    report[QStringLiteral("told")] = QJsonArray::fromStringList(told);
    report[QStringLiteral("windows")] = int(frame.clientArea()->subWindowList().size());
    // The text window has nothing to do with the engine.
    windows->Form2->showFileAsText(QDir(folder.dir.path()).filePath(QStringLiteral("config.ini")));
    report[QStringLiteral("text shown")] = windows->Form2->isVisible();
    return report;
});

// What was there as the menu bar was first drawn.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *menuBar, std::function<void()> seen) : m_seen(std::move(seen))
    {
        menuBar->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_seen) {
            std::exchange(m_seen, nullptr)();
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> m_seen;
};

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void engineComesAfterTheFirstPaint();
    void newWindowBeforeTheEngineWaits();
    void withoutTheEngineLibrary();
};

void TestProgram::engineComesAfterTheFirstPaint()
{
    // First: once loaded, the engine stays for the rest of the process.
    StartFolder folder;
    const auto windows = kelvane::createFrameFirst();
    QVERIFY(!libraryLoaded(engineLibrary));
    QVERIFY(!windows->Form2);
    QVERIFY(!windows->AboutBox);

    bool painted = false;
    bool engineAtPaint = true;
    bool windowsAtPaint = true;
    FirstPaint first(windows->MainForm->menuBar(), [&] {
        painted = true;
        engineAtPaint = libraryLoaded(engineLibrary);
        windowsAtPaint = windows->Form2 || windows->AboutBox;
    });
    windows->MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(windows->MainForm.get()));
    QTRY_VERIFY(painted);
    QVERIFY(!engineAtPaint);
    QVERIFY(!windowsAtPaint);
    // Nothing asked for it: it comes by itself, with the windows not yet seen.
    QTRY_VERIFY_WITH_TIMEOUT(libraryLoaded(engineLibrary), 20000);
    QTRY_VERIFY(windows->Form2 && windows->AboutBox);
    QVERIFY(!windows->Form2->isVisible());
    QCOMPARE(windows->MainForm->clientArea()->subWindowList().size(), 0);

    WebServer server;
    server.route("hello", [](const Request &) { return Reply::html("<title>Hello</title>Hi"); });
    const QString address = server.url(QStringLiteral("hello"));
    const QJsonObject shown = openPage(*windows->MainForm, address);
    QCOMPARE(shown.value(QStringLiteral("caption")).toString(), QStringLiteral("Kelvane 1"));
    QCOMPARE(shown.value(QStringLiteral("loaded caption")).toString(),
             QStringLiteral("Kelvane '") + address + QLatin1Char('\''));
    QCOMPARE(shown.value(QStringLiteral("status")).toString(),
             QStringLiteral("Загруженно: ") + address);
}

void TestProgram::newWindowBeforeTheEngineWaits()
{
    const ChildRun run = earlyNewWindow.run();
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    const QString address = run.report.value(QStringLiteral("address")).toString();
    QCOMPARE(run.report.value(QStringLiteral("engine before")).toBool(), false);
    QCOMPARE(run.report.value(QStringLiteral("windows")).toInt(), 1);
    QCOMPARE(run.report.value(QStringLiteral("caption")).toString(), QStringLiteral("Kelvane 1"));
    QCOMPARE(run.report.value(QStringLiteral("status")).toString(),
             QStringLiteral("Загруженно: ") + address);
    // It waited and said nothing.
    QCOMPARE(stringsOf(run.report.value(QStringLiteral("boxes"))), QStringList());
}

void TestProgram::withoutTheEngineLibrary()
{
    // A copy of this test in a folder of its own has no engine beside it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ChildRun run = withoutEngine.run({}, ChildUser::Same, folder.path());
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(run.report.value(QStringLiteral("told unasked")).toBool(), true);
    const QStringList told = stringsOf(run.report.value(QStringLiteral("told")));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.constFirst().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Страницы не показываются: не удалось загрузить движок браузера."));
    QVERIFY2(told.constFirst().contains(QLatin1String("libkelvane-engine.so")),
             qPrintable(told.constFirst()));
    QCOMPARE(run.report.value(QStringLiteral("windows")).toInt(), 0);
    QCOMPARE(run.report.value(QStringLiteral("new window enabled")).toBool(), false);
    QCOMPARE(run.report.value(QStringLiteral("open enabled")).toBool(), false);
    QCOMPARE(run.report.value(QStringLiteral("text shown")).toBool(), true);
}

int main(int argc, char *argv[])
{
    runChildRoleIfAsked(argc, argv);
    kelvane::Application app(argc, argv);
    TestProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
