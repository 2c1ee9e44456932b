// The bookmark file under faults: a full disk, a directory in its place, a program
// directory the user cannot write, and saves killed half-way. What the user is told,
// and what is on disk afterwards.
//
// The cases that need a process of their own run this executable again with a child
// switch (below main's test run): a page window of its own with a file-size limit or
// as user "nobody", or a saver process forked, killed and forked again. Exec'ing keeps
// each child a fresh process, so none inherits a running web engine's threads.

#include "core/codepage.h"
#include "core/linelist.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/pagewindow.h"

#include "nobody.h"
#include "support/files.h"
#include "support/modals.h"
#include "support/program.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvane;
using namespace kelvane::test;

namespace {

const char pageWindowSwitch[] = "--page-window";
const char killSaversSwitch[] = "--kill-savers";
const char reportMarker[] = "@@report ";

// Sorted lists collate under the default locale; every process of this test pins the same one.
void pinLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

QStringList decoded(const QByteArrayList &lines)
{
    QStringList out;
    for (const QByteArray &line : lines)
        out << codepage::decode(line);
    return out;
}

QStringList bookmarksOf(TMDIChild *page)
{
    return decoded(page->bookmarks().lines());
}

// The lines in the order a page window's list keeps them.
QByteArrayList sortedLines(const QByteArrayList &lines)
{
    LineList list(LineList::Order::Sorted);
    for (const QByteArray &line : lines)
        list.add(line);
    return list.lines();
}

// What a modal box showed, in one line: which kind, its caption, for the failure
// report its icon, and its text.
QString describeModal(QWidget *modal)
{
    if (auto *report = qobject_cast<QMessageBox *>(modal)) {
        const bool error = report->icon() == QMessageBox::Critical;
        return QStringLiteral("report|") + report->windowTitle()
            + (error ? QStringLiteral("|error|") : QStringLiteral("|other icon|")) + report->text();
    }
    if (auto *label = modal->findChild<QLabel *>(QStringLiteral("MessageText")))
        return QStringLiteral("message|") + modal->windowTitle() + QLatin1Char('|') + label->text();
    return QStringLiteral("other|") + QString::fromLatin1(modal->metaObject()->className());
}

QString addFailedMessage()
{
    return QStringLiteral("message|Kelvane|Невозможно добавить!");
}

QString cannotCreateReport()
{
    return QStringLiteral("report|Kelvane|error|Cannot create file ")
        + kelvane::BookmarkFile::defaultFileName() + QLatin1Char('.');
}

// ---------------------------------------------------------------------------------------
// Child: a page window of its own, driven through its menu.
//
//   --page-window [--nobody [--unreadable]] STEP...
//   --unreadable        the bookmark file is one that "nobody" may not read
//   STEP: add:ADDRESS   type ADDRESS in the address box, then "&Добавить закладку"
//         limit:BYTES   the next step runs with a file-size limit, as on a full disk
//         removeall     "Удалить &все"
//
// Prints one line, the report marker and a JSON object: "loaded" (the list when the
// window was made), and per step the modal box it showed ("" for none) and the list
// after it. "setup" says why the steps could not run.

bool becomeNobody(QString *why)
{
    const passwd *pw = nobodyUser();
    if (!pw) {
        *why = QStringLiteral("there is no user \"nobody\"");
        return false;
    }
    if (!dropTo(pw)) {
        *why = QStringLiteral("cannot become \"nobody\"");
        return false;
    }
    return true;
}

void printReport(const QJsonObject &report)
{
    const QByteArray line =
        reportMarker + QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

int pageWindowChild(int argc, char **argv)
{
    QJsonObject report;
    QStringList steps;
    bool nobody = false;
    bool unreadable = false;
    bool folderWritable = false;
    for (int i = 2; i < argc; ++i) {
        if (qstrcmp(argv[i], "--nobody") == 0)
            nobody = true;
        else if (qstrcmp(argv[i], "--unreadable") == 0)
            unreadable = true;
        else if (qstrcmp(argv[i], "--folder-writable") == 0)
            folderWritable = true;
        else
            steps << QString::fromUtf8(argv[i]);
    }
    // Before the application object, which would start threads running as root.
    QString why;
    if (nobody && !becomeNobody(&why)) {
        report[QLatin1String("setup")] = why;
        printReport(report);
        return 0;
    }

    Application app(argc, argv);
    pinLocale();
    const QString file = kelvane::BookmarkFile::defaultFileName();
    if (nobody) {
        const QByteArray dir = QFile::encodeName(programDir());
        if ((::access(dir.constData(), W_OK) == 0) != folderWritable)
            why = folderWritable ? QStringLiteral("\"nobody\" may not write the program directory")
                                 : QStringLiteral("\"nobody\" may write the program directory");
        else if (unreadable && ::access(QFile::encodeName(file).constData(), R_OK) == 0)
            why = QStringLiteral("\"nobody\" may read the bookmark file");
        else if (!unreadable && ::access(QFile::encodeName(file).constData(), R_OK | W_OK) != 0)
            why = QStringLiteral("\"nobody\" cannot reach the bookmark file");
        if (!why.isEmpty()) {
            report[QLatin1String("setup")] = why;
            printReport(report);
            return 0;
        }
    }

    Program program(QByteArray("showcaptions=1\r\n"));
    // Nothing shows a box before the steps; should one show, it is closed and reported.
    auto unexpected = std::make_unique<ModalAnswerer>(
        QList<ModalAnswerer::Answer> { ModalAnswerer::after([&](QWidget *modal) {
            report[QLatin1String("setup")] =
                QStringLiteral("a box showed: ") + describeModal(modal);
        }) });
    if (!program.start(QSize(800, 600))) {
        report[QLatin1String("setup")] = QStringLiteral("the frame never became active");
        printReport(report);
        return 0;
    }
    program.frame().findChild<QAction *>(QStringLiteral("FileNew1"))->trigger();
    auto *page = qobject_cast<TMDIChild *>(program.frame().clientArea()->currentSubWindow());
    report[QLatin1String("loaded")] = QJsonArray::fromStringList(bookmarksOf(page));
    unexpected.reset();
    if (report.contains(QLatin1String("setup"))) {
        program.closeWindows();
        printReport(report);
        return 0;
    }

    // Only the size of files written from now on is limited, so the window and the
    // engine start as usual; a limited process is sent SIGXFSZ, which must not kill it.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited {};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    rlim_t limit = RLIM_INFINITY;
    QJsonArray results;
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(QLatin1String("limit:"))) {
            limit = step.mid(6).toULongLong();
            continue;
        }
        QString shown;
        {
            const rlimit small { limit, unlimited.rlim_max };
            if (limit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &small) != 0) {
                report[QLatin1String("setup")] = QStringLiteral("cannot limit the file size");
                break;
            }
            // The save has failed by the time its box shows: lift the limit for the rest.
            ModalAnswerer box({ ModalAnswerer::after([&](QWidget *modal) {
                ::setrlimit(RLIMIT_FSIZE, &unlimited);
                shown = describeModal(modal);
            }) });
            if (step.startsWith(QLatin1String("add:"))) {
                addressBox(page)->setEditText(step.mid(4));
                child<QAction>(page, "N4")->trigger();
            } else if (step == QLatin1String("removeall")) {
                child<QAction>(page, "N7")->trigger();
            } else {
                shown = QStringLiteral("(unknown step ") + step + QLatin1Char(')');
            }
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
        }
        limit = RLIM_INFINITY;
        QJsonObject result;
        result[QLatin1String("modal")] = shown;
        result[QLatin1String("list")] = QJsonArray::fromStringList(bookmarksOf(page));
        results.append(result);
    }
    report[QLatin1String("steps")] = results;
    program.closeWindows();
    printReport(report);
    return 0;
}

struct PageRun
{
    QJsonObject report;
    QString failure; // the child did not run to its end
};

PageRun runPageWindow(const QStringList &arguments, const QProcessEnvironment &environment)
{
    PageRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList { QString::fromLatin1(pageWindowSwitch) } + arguments);
    // A safety net for a hung child, not a measure of anything.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.failure = QStringLiteral("the page-window process did not finish");
        return run;
    }
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.failure = QStringLiteral("the page-window process ended with status %1:\n%2")
                          .arg(process.exitCode())
                          .arg(QString::fromLocal8Bit(err.right(4000)));
        return run;
    }
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith(reportMarker))
            run.report = QJsonDocument::fromJson(line.mid(qstrlen(reportMarker))).object();
    }
    if (run.report.isEmpty())
        run.failure = QStringLiteral("the page-window process printed no report:\n")
            + QString::fromLocal8Bit(err.right(4000));
    return run;
}

QStringList listOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

// ---------------------------------------------------------------------------------------
// Child: savers killed at random moments.
//
//   --kill-savers
//
// Single-threaded, so that what it forks is sound. For each line "ROUND WAIT DELAY" on
// standard input it forks a saver, which saves bookmark lists to the bookmark file in a
// loop, as "&Добавить закладку" does: the sorted list, one address added, the whole
// list saved. The saver reports every completed save with one byte. After WAIT
// completed saves and DELAY microseconds more, the saver is sent SIGKILL. The answer
// is the number of saves it reported as completed, or "error ...".

// The lists the savers take turns with: different lengths, Latin and Cyrillic.
constexpr int baseCount = 3;
const int baseSizes[baseCount] = { 40, 700, 2600 };

QByteArrayList baseLines(int which)
{
    QByteArrayList lines;
    for (int j = 0; j < baseSizes[which]; ++j) {
        // A scrambled order, so that the list's sorting does the work.
        const int k = (j * 7919) % baseSizes[which];
        if (k % 5 == 0)
            lines << codepage::encode(
                QStringLiteral("http://пример.рф/раздел-%1/страница-%2").arg(which).arg(k));
        else
            lines << "http://www.example.ru/list-" + QByteArray::number(which)
                    + "/page?id=" + QByteArray::number(k);
    }
    return lines;
}

QByteArray saveMarker(int round, qint64 save)
{
    return "http://kelvane.test/round-" + QByteArray::number(round) + "/save-"
        + QByteArray::number(save);
}

// The bookmark lists, with a marker added and removed around each save.
class SaverLists
{
public:
    SaverLists()
    {
        for (int i = 0; i < baseCount; ++i) {
            m_lists[i] = std::make_unique<LineList>(LineList::Order::Sorted);
            for (const QByteArray &line : baseLines(i))
                m_lists[i]->add(line);
        }
    }
    LineList &forSave(qint64 save) { return *m_lists[save % baseCount]; }

    // The exact bytes that save number save of round writes.
    QByteArray expected(int round, qint64 save)
    {
        LineList &list = forSave(save);
        const qsizetype at = list.add(saveMarker(round, save));
        QByteArray bytes = LineList::joinLines(list.lines());
        list.remove(at);
        return bytes;
    }

private:
    std::unique_ptr<LineList> m_lists[baseCount];
};

[[noreturn]] void saveInALoop(SaverLists &lists, int round, int reportFd)
{
    const QString file = kelvane::BookmarkFile::defaultFileName();
    for (qint64 save = 0;; ++save) {
        LineList &list = lists.forSave(save);
        const qsizetype at = list.add(saveMarker(round, save));
        char done = '+';
        try {
            list.save(file);
        } catch (...) {
            done = '!';
        }
        list.remove(at);
        if (::write(reportFd, &done, 1) != 1 || done != '+')
            ::_exit(1);
    }
}

// The next byte from fd; 0 at the end.
char readByte(int fd)
{
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

QByteArray killOneSaver(SaverLists &lists, int round, int wait, int delay)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "error pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "error fork";
    if (pid == 0) {
        ::close(fds[0]);
        saveInALoop(lists, round, fds[1]);
    }
    ::close(fds[1]);
    qint64 completed = 0;
    bool failed = false;
    while (completed < wait) {
        const char c = readByte(fds[0]);
        if (c != '+') {
            failed = true;
            break;
        }
        ++completed;
    }
    if (delay > 0)
        ::usleep(useconds_t(delay));
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // What it wrote before it died is still in the pipe.
    for (char c; (c = readByte(fds[0])) != 0;) {
        if (c == '+')
            ++completed;
        else
            failed = true;
    }
    ::close(fds[0]);
    if (failed)
        return "error a save failed";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return "error the saver ended by itself";
    return QByteArray::number(completed);
}

int killSaversChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pinLocale();
    SaverLists lists;
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        int round = 0, wait = 0, delay = 0;
        QByteArray answer;
        if (std::sscanf(line, "%d %d %d", &round, &wait, &delay) != 3)
            answer = "error bad request";
        else
            answer = killOneSaver(lists, round, wait, delay);
        answer += '\n';
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestBookmarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void addWhenTheDiskIsFull_data();
    void addWhenTheDiskIsFull();
    void bookmarkFileIsADirectory();
    void readOnlyProgramDirectory_data();
    void readOnlyProgramDirectory();
    void killedWhileSaving();

private:
    // The program directory as it should be after a test: what it held, and the bookmark file.
    QStringList withBookmarkFile() const
    {
        QStringList names = m_programFiles;
        names << QStringLiteral("pages.kvn");
        names.sort();
        return names;
    }

    QString m_file;
    QStringList m_programFiles; // what the program directory holds before each test
};

void TestBookmarks::initTestCase()
{
    pinLocale();
    m_file = kelvane::BookmarkFile::defaultFileName();
}

void TestBookmarks::init()
{
    QFile::remove(m_file);
    m_programFiles = entriesOf(programDir());
}

void TestBookmarks::cleanup()
{
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(m_file);
    QDir(m_file).removeRecursively();
}

void TestBookmarks::addWhenTheDiskIsFull_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("limit");

    // A large list reaches the file while it is written; a small one waits in the
    // buffer and fails only as the save completes.
    QTest::newRow("large list") << 3000 << 8192;
    QTest::newRow("small list, fails on completion") << 3 << 40;
}

void TestBookmarks::addWhenTheDiskIsFull()
{
    QFETCH(int, lines);
    QFETCH(int, limit);

    QByteArrayList earlier;
    for (int i = 0; i < lines; ++i)
        earlier << "http://www.example.ru/page/" + QByteArray::number(i);
    earlier << codepage::encode(QStringLiteral("Старая закладка"));
    earlier = sortedLines(earlier);
    QVERIFY(writeFile(m_file, LineList::joinLines(earlier)));

    // The first add succeeds, so the file under test is one this program wrote; the
    // second runs out of space.
    const QString first = QStringLiteral("http://first.ru/");
    const QString second = QStringLiteral("http://второй.рф/");
    const PageRun run =
        runPageWindow({ QStringLiteral("add:") + first, QStringLiteral("limit:%1").arg(limit),
                        QStringLiteral("add:") + second },
                      QProcessEnvironment::systemEnvironment());
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QVERIFY2(!run.report.contains(QLatin1String("setup")),
             qPrintable(run.report.value(QLatin1String("setup")).toString()));
    QCOMPARE(listOf(run.report[QLatin1String("loaded")]), decoded(earlier));

    const QJsonArray steps = run.report[QLatin1String("steps")].toArray();
    QCOMPARE(steps.size(), 2);
    const QByteArrayList afterFirst = sortedLines(earlier + QByteArrayList { first.toLatin1() });
    QCOMPARE(steps[0][QLatin1String("modal")].toString(), QString());
    QCOMPARE(steps[1][QLatin1String("modal")].toString(), addFailedMessage());
    // The panel holds the address although the file does not.
    QCOMPARE(listOf(steps[1][QLatin1String("list")]),
             decoded(sortedLines(afterFirst + QByteArrayList { codepage::encode(second) })));

    QCOMPARE(readFile(m_file), LineList::joinLines(afterFirst));
    QCOMPARE(entriesOf(programDir()), withBookmarkFile());
}

void TestBookmarks::bookmarkFileIsADirectory()
{
    QVERIFY(QDir().mkpath(m_file));
    const QString inside = QDir(m_file).filePath(QStringLiteral("inside.txt"));
    QVERIFY(writeFile(inside, "not a bookmark\r\n"));

    // Whatever a box shows is counted; loading from the directory must show none.
    QStringList shown;
    const ModalAnswerer::Answer record =
        ModalAnswerer::after([&](QWidget *modal) { shown << describeModal(modal); });
    auto expectNoBox = std::make_unique<ModalAnswerer>(QList<ModalAnswerer::Answer>(), record);

    Program program(QByteArray("showcaptions=1\r\n"));
    QVERIFY(program.start());
    TMainForm &frame = program.frame();
    QAction *create = frame.findChild<QAction *>(QStringLiteral("FileNew1"));
    create->trigger();
    auto *one = qobject_cast<TMDIChild *>(frame.clientArea()->currentSubWindow());
    create->trigger();
    auto *two = qobject_cast<TMDIChild *>(frame.clientArea()->currentSubWindow());
    QVERIFY(one && two && one != two);
    QCOMPARE(bookmarksOf(one), QStringList());
    QCOMPARE(shown, QStringList());
    expectNoBox.reset();
    child<QComboBox>(one, "ComboBox1")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), child<QComboBox>(one, "ComboBox1"));

    {
        ModalAnswerer box({ record });
        child<QComboBox>(one, "ComboBox1")->setEditText(QStringLiteral("http://kept.ru/"));
        child<QAction>(one, "N4")->trigger();
        QCOMPARE(box.handled(), 1);
    }
    QCOMPARE(shown, QStringList { addFailedMessage() });
    QCOMPARE(bookmarksOf(one), QStringList { QStringLiteral("http://kept.ru/") });
    // The offscreen platform does not hand the activation back after a box by itself.
    frame.activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), child<QComboBox>(one, "ComboBox1"));

    // Activation tries the directory, fails and says nothing: the list stays as it was.
    // Its selection going proves the activation ran.
    shown.clear();
    expectNoBox = std::make_unique<ModalAnswerer>(QList<ModalAnswerer::Answer>(), record);
    auto *list = child<QListView>(one, "ListBox1");
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QVERIFY(list->selectionModel()->hasSelection());
    child<QComboBox>(two, "ComboBox1")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), child<QComboBox>(two, "ComboBox1"));
    child<QComboBox>(one, "ComboBox1")->setFocus();
    QTRY_VERIFY(!list->selectionModel()->hasSelection());
    QCOMPARE(bookmarksOf(one), QStringList { QStringLiteral("http://kept.ru/") });
    QCOMPARE(bookmarksOf(two), QStringList());
    QCOMPARE(shown, QStringList());
    expectNoBox.reset();

    // "Удалить все" has no message of its own: the failure reaches the default report.
    {
        ModalAnswerer box({ record });
        child<QAction>(one, "N7")->trigger();
        QCOMPARE(box.handled(), 1);
    }
    QCOMPARE(shown, QStringList { cannotCreateReport() });
    QCOMPARE(bookmarksOf(one), QStringList());

    program.closeWindows();
    QVERIFY(QFileInfo(m_file).isDir());
    QCOMPARE(entriesOf(m_file), QStringList { QStringLiteral("inside.txt") });
    QCOMPARE(readFile(inside), QByteArray("not a bookmark\r\n"));
    QCOMPARE(entriesOf(programDir()), withBookmarkFile());
}

void TestBookmarks::readOnlyProgramDirectory_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("folderWritable");

    // The file itself may be written by anyone: only the directory stands in the way of
    // the save, which must not fall back to rewriting the file in place.
    QTest::newRow("file anyone may write") << true << false;
    // The panel starts empty and says nothing; the file is still not replaced.
    QTest::newRow("file nobody may read") << false << false;
    // Here a save could replace the file: it would lose the bookmarks never shown.
    QTest::newRow("file nobody may read, folder anyone may write") << false << true;
}

void TestBookmarks::readOnlyProgramDirectory()
{
    QFETCH(bool, readable);
    QFETCH(bool, folderWritable);

    if (::geteuid() != 0)
        QSKIP("needs root, to run a page window as \"nobody\"");
    const QFile::Permissions folderBefore = QFile::permissions(programDir());
    const auto restoreFolder =
        qScopeGuard([&] { QFile::setPermissions(programDir(), folderBefore); });
    if (folderWritable)
        QVERIFY(QFile::setPermissions(programDir(), QFile::Permissions(0x7777)));
    const QByteArrayList earlier = sortedLines(
        { "http://earlier.ru/", codepage::encode(QStringLiteral("http://старая.рф/закладка")) });
    const QByteArray earlierBytes = LineList::joinLines(earlier);
    QVERIFY(writeFile(m_file, earlierBytes));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions anyone =
        ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Unreadable but writable: only the program itself can keep such a file from being
    // written over.
    const QFile::Permissions writeOnly = ownerOnly | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(m_file, readable ? anyone : writeOnly));
    const QByteArrayList shown = readable ? earlier : QByteArrayList();

    // A home that "nobody" may write, for what the toolkit and the engine keep there.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0777) == 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));

    const QString added = QStringLiteral("http://new.ru/");
    QStringList arguments { QStringLiteral("--nobody") };
    if (!readable)
        arguments << QStringLiteral("--unreadable");
    if (folderWritable)
        arguments << QStringLiteral("--folder-writable");
    arguments << QStringLiteral("add:") + added << QStringLiteral("removeall");
    const PageRun run = runPageWindow(arguments, environment);
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    if (run.report.contains(QLatin1String("setup")))
        QSKIP(qPrintable(run.report.value(QLatin1String("setup")).toString()));

    // Reading still works where the file allows it.
    QCOMPARE(listOf(run.report[QLatin1String("loaded")]), decoded(shown));
    const QJsonArray steps = run.report[QLatin1String("steps")].toArray();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[0][QLatin1String("modal")].toString(), addFailedMessage());
    QCOMPARE(listOf(steps[0][QLatin1String("list")]),
             decoded(sortedLines(shown + QByteArrayList { added.toLatin1() })));
    QCOMPARE(steps[1][QLatin1String("modal")].toString(), cannotCreateReport());
    QCOMPARE(listOf(steps[1][QLatin1String("list")]), QStringList());

    // Neither the failed add nor the failed "remove all" touched the file.
    QCOMPARE(readFile(m_file), earlierBytes);
    QCOMPARE(entriesOf(programDir()), withBookmarkFile());
}

void TestBookmarks::killedWhileSaving()
{
    const QByteArray before = "http://before.ru/\r\n";
    QVERIFY(writeFile(m_file, before));

    QProcess killer;
    killer.start(QCoreApplication::applicationFilePath(),
                 { QString::fromLatin1(killSaversSwitch) });
    QVERIFY2(killer.waitForStarted(), qPrintable(killer.errorString()));
    killer.setReadChannel(QProcess::StandardOutput);

    SaverLists lists;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    const int rounds = 200;
    int keptEarlier = 0;
    int tookNew = 0;
    int leftovers = 0;
    QByteArray previous = before;
    for (int round = 0; round < rounds; ++round) {
        // Kill as the saver starts, or after a few saves, at a random point of the next.
        const int wait = random.bounded(4);
        const int delay = random.bounded(6000);
        killer.write(QByteArray::number(round) + ' ' + QByteArray::number(wait) + ' '
                     + QByteArray::number(delay) + '\n');
        // The timeout only keeps a hung child from hanging the test.
        while (!killer.canReadLine())
            QVERIFY2(killer.waitForReadyRead(60000),
                     qPrintable(QString::fromLocal8Bit(killer.readAllStandardError())));
        const QByteArray answer = killer.readLine().trimmed();
        QVERIFY2(!answer.startsWith("error"), answer.constData());
        bool ok = false;
        const qint64 completed = answer.toLongLong(&ok);
        QVERIFY2(ok && completed >= wait, answer.constData());

        // The file is the list of the last completed save, or of the one in flight.
        const QByteArray earlier = completed == 0 ? previous : lists.expected(round, completed - 1);
        const QByteArray inFlight = lists.expected(round, completed);
        const QByteArray onDisk = readFile(m_file);
        QVERIFY2(onDisk == earlier || onDisk == inFlight,
                 qPrintable(QStringLiteral("round %1 (%2 saves completed): %3 bytes on disk, "
                                           "expected %4 or %5")
                                .arg(round)
                                .arg(completed)
                                .arg(onDisk.size())
                                .arg(earlier.size())
                                .arg(inFlight.size())));
        onDisk == inFlight ? ++tookNew : ++keptEarlier;

        // And it loads as the page window loads it.
        LineList loaded(LineList::Order::Sorted);
        loaded.load(m_file);
        QCOMPARE(LineList::joinLines(loaded.lines()), onDisk);

        // A save killed half-way may leave its temporary file; only such may appear.
        for (const QString &name : entriesOf(programDir())) {
            if (name == QLatin1String("pages.kvn") || m_programFiles.contains(name))
                continue;
            QVERIFY2(name.startsWith(QLatin1String("pages.kvn.")), qPrintable(name));
            QVERIFY(QFile::remove(QDir(programDir()).filePath(name)));
            ++leftovers;
        }
        previous = onDisk;
    }
    killer.closeWriteChannel();
    QVERIFY(killer.waitForFinished(60000));
    QCOMPARE(killer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(killer.exitCode(), 0);
    qInfo("%d kills: %d left the list saved before, %d the list being saved; temporary files "
          "left behind: %d",
          rounds, keptEarlier, tookNew, leftovers);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], pageWindowSwitch) == 0)
        return pageWindowChild(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], killSaversSwitch) == 0)
        return killSaversChild(argc, argv);
    Application app(argc, argv);
    TestBookmarks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookmarks.moc"
