// The bookmark file under faults: a full disk, a directory in its place, a program
// directory the user cannot write, saves killed half-way, and changes an activation could
// miss as it keeps a list it finds unchanged. What the user is told, and what is on disk
// afterwards.
//
// The cases that need a process of their own run this executable again in a child
// role (support/child.h): a page window of its own with a file-size limit or as user
// "nobody", or a saver forked and killed, a fresh child each round. Exec'ing keeps each
// child a fresh process, so none inherits a running web engine's threads.

#include "core/bookmarkfile.h"
#include "core/codepage.h"
#include "core/linelist.h"
#include "core/savefile.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"

#include "support/child.h"
#include "support/files.h"
#include "support/modals.h"
#include "support/pagewindows.h"
#include "support/program.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvane;
using namespace kelvane::test;

namespace {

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

QString cannotCreateReport(const QString &file = BookmarkFile::defaultFileName())
{
    return QStringLiteral("report|Kelvane|error|Cannot create file ") + file + QLatin1Char('.');
}

// ---------------------------------------------------------------------------------------
// Child: a page window of its own, driven through its menu.
//
// The request's "steps", each one of
//   add:ADDRESS   type ADDRESS in the address box, then "&Добавить закладку"
//   limit:BYTES   the next step runs with a file-size limit, as on a full disk
//   removeall     "Удалить &все"
// and, for a child run as "nobody": "nobody", with "unreadable" (the bookmark file is
// one it may not read) and "folderWritable" (it may write the program directory).
//
// The report: "loaded" (the list when the window was made), and per step in "steps" the
// modal boxes it showed ("" for none) and the list after it.

// Why the program directory and the bookmark file are not as the request says for "nobody".
QString nobodySetupProblem(const QJsonObject &request)
{
    const bool folderWritable = request[QLatin1String("folderWritable")].toBool();
    const bool unreadable = request[QLatin1String("unreadable")].toBool();
    const QByteArray dir = QFile::encodeName(programDir());
    const QByteArray file = QFile::encodeName(BookmarkFile::defaultFileName());
    if ((::access(dir.constData(), W_OK) == 0) != folderWritable)
        return folderWritable ? QStringLiteral("\"nobody\" may not write the program directory")
                              : QStringLiteral("\"nobody\" may write the program directory");
    if (unreadable && ::access(file.constData(), R_OK) == 0)
        return QStringLiteral("\"nobody\" may read the bookmark file");
    if (!unreadable && ::access(file.constData(), R_OK | W_OK) != 0)
        return QStringLiteral("\"nobody\" cannot reach the bookmark file");
    return QString();
}

const ChildRole pageWindowRole("page window", [](const QJsonObject &request) {
    Application app(childArgc(), childArgv());
    if (request[QLatin1String("nobody")].toBool()) {
        const QString problem = nobodySetupProblem(request);
        if (!problem.isEmpty())
            return QJsonObject { { "skip", problem } };
    }

    QJsonObject report;
    Program program(QByteArray("showcaptions=1\r\n"));
    // Nothing shows a box before the steps; should one show, it is closed and reported.
    QString early;
    auto unexpected = std::make_unique<ModalAnswerer>(QList<ModalAnswerer::Answer> {
        ModalAnswerer::after([&](QWidget *modal) { early = describeModal(modal); }) });
    if (!program.start(QSize(800, 600)))
        return QJsonObject { { "error", "the frame never became active" } };
    TMDIChild *page = newPage(program.frame());
    report[QLatin1String("loaded")] = QJsonArray::fromStringList(bookmarksOf(page));
    unexpected.reset();
    if (!early.isEmpty())
        return QJsonObject { { "error", QStringLiteral("a box showed: ") + early } };

    // Only the size of files written from now on is limited, so the window and the
    // engine start as usual.
    rlim_t limit = RLIM_INFINITY;
    QJsonArray results;
    for (const QJsonValue &value : request[QLatin1String("steps")].toArray()) {
        const QString step = value.toString();
        if (step.startsWith(QLatin1String("limit:"))) {
            limit = step.mid(6).toULongLong();
            continue;
        }
        QStringList shown;
        {
            if (limit != RLIM_INFINITY && !limitFileSize(limit))
                return QJsonObject { { "error", "cannot limit the file size" } };
            // The save has failed by the time its box shows: lift the limit for the rest.
            ModalAnswerer box({}, ModalAnswerer::after([&](QWidget *modal) {
                                  limitFileSize(RLIM_INFINITY);
                                  shown << describeModal(modal);
                              }));
            if (step.startsWith(QLatin1String("add:"))) {
                addressBox(page)->setEditText(step.mid(4));
                child<QAction>(page, "N4")->trigger();
            } else if (step == QLatin1String("removeall")) {
                child<QAction>(page, "N7")->trigger();
            } else {
                shown << QStringLiteral("(unknown step ") + step + QLatin1Char(')');
            }
            limitFileSize(RLIM_INFINITY);
        }
        limit = RLIM_INFINITY;
        results.append(QJsonObject { { "modal", shown.join(QLatin1String("; ")) },
                                     { "list", QJsonArray::fromStringList(bookmarksOf(page)) } });
    }
    report[QLatin1String("steps")] = results;
    return report;
});

// ---------------------------------------------------------------------------------------
// Child: a saver killed at a random moment, one round of the kill test.
//
// Single-threaded, so that what it forks is sound. It forks a saver, which in a loop adds
// a marker address to one of the bookmark files as "&Добавить закладку" does (the sorted
// list, the address added, the whole list written) and takes it off the list again, and
// reports every completed save with one byte. After the request's "wait" completed saves
// and "delay" microseconds more, the saver is sent SIGKILL. The report's "completed" is
// the number of saves it reported as completed.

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

// The bookmark lists, each in a bookmark file as a page window holds it, with a marker
// added and removed around each save.
class SaverLists
{
public:
    SaverLists()
    {
        for (int i = 0; i < baseCount; ++i) {
            m_files[i] = std::make_unique<BookmarkFile>();
            for (const QByteArray &line : baseLines(i))
                m_files[i]->list().add(line);
        }
    }
    BookmarkFile &forSave(qint64 save) { return *m_files[save % baseCount]; }

    // The exact bytes that save number save of round writes.
    QByteArray expected(int round, qint64 save)
    {
        LineList &list = forSave(save).list();
        const qsizetype at = list.add(saveMarker(round, save));
        QByteArray bytes = LineList::joinLines(list.lines());
        list.remove(at);
        return bytes;
    }

private:
    std::unique_ptr<BookmarkFile> m_files[baseCount];
};

[[noreturn]] void saveInALoop(SaverLists &lists, int round, int reportFd)
{
    for (qint64 save = 0;; ++save) {
        BookmarkFile &bookmarks = lists.forSave(save);
        char done = '+';
        try {
            bookmarks.remove(bookmarks.add(saveMarker(round, save)));
        } catch (...) {
            done = '!';
        }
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

QJsonObject killOneSaver(SaverLists &lists, int round, int wait, int delay)
{
    const auto error = [](const char *why) { return QJsonObject { { "error", why } }; };
    int fds[2];
    if (::pipe(fds) != 0)
        return error("pipe() failed");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return error("fork() failed");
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
        return error("a save failed");
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return error("the saver ended by itself");
    return QJsonObject { { "completed", completed } };
}

// The kill test's random moments come from this seed when it is set.
const char seedVariable[] = "KELVANE_TEST_SEED";

const ChildRole killSaverRole("kill saver", [](const QJsonObject &request) {
    QCoreApplication app(childArgc(), childArgv());
    SaverLists lists;
    return killOneSaver(lists, request[QLatin1String("round")].toInt(),
                        request[QLatin1String("wait")].toInt(),
                        request[QLatin1String("delay")].toInt());
});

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
    void activationSeesEveryChange();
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
    m_file = BookmarkFile::defaultFileName();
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
    const ChildRun run = pageWindowRole.run(
        { { "steps",
            QJsonArray { QStringLiteral("add:") + first, QStringLiteral("limit:%1").arg(limit),
                         QStringLiteral("add:") + second } } });
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(stringsOf(run.report[QLatin1String("loaded")]), decoded(earlier));

    const QJsonArray steps = run.report[QLatin1String("steps")].toArray();
    QCOMPARE(steps.size(), 2);
    const QByteArrayList afterFirst = sortedLines(earlier + QByteArrayList { first.toLatin1() });
    QCOMPARE(steps[0][QLatin1String("modal")].toString(), QString());
    QCOMPARE(steps[1][QLatin1String("modal")].toString(), addFailedMessage());
    // The panel holds the address although the file does not.
    QCOMPARE(stringsOf(steps[1][QLatin1String("list")]),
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
    TMDIChild *one = newPage(frame);
    TMDIChild *two = newPage(frame);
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

// Activating a page window reloads the bookmark file, unless neither the file nor the
// window's list changed since it was loaded: then the list stays. Each change must still
// show at the next activation. The file has settled before the windows load it, so that
// its stamp is one that keeps a list.
void TestBookmarks::activationSeesEveryChange()
{
    QVERIFY(writeFile(m_file, "http://a.ru/\r\nhttp://b.ru/\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(fileStampOf(m_file).settled, 30000);

    Program program(QByteArray("showcaptions=1\r\n"));
    QVERIFY(program.start());
    TMDIChild *one = newPage(program.frame());
    TMDIChild *two = newPage(program.frame());
    QVERIFY(one && two && one != two);
    const auto activate = [](TMDIChild *page) {
        QComboBox *box = child<QComboBox>(page, "ComboBox1");
        box->setFocus();
        return QTest::qWaitFor([box] { return QApplication::focusWidget() == box; });
    };
    QVERIFY(activate(one));
    QVERIFY(activate(two));
    QVERIFY(activate(one));
    const QStringList loaded { "http://a.ru/", "http://b.ru/" };
    QCOMPARE(bookmarksOf(one), loaded);

    // The list it keeps has neither a selection nor a current row left, as one read again
    // would not: the keys start from the top.
    auto *list = child<QListView>(one, "ListBox1");
    list->setCurrentIndex(list->model()->index(1, 0));
    QVERIFY(activate(two));
    QVERIFY(activate(one));
    QCOMPARE(bookmarksOf(one), loaded);
    QVERIFY(!list->selectionModel()->hasSelection());
    QVERIFY(!list->currentIndex().isValid());

    // "&Удалить закладку" takes the entry off this window's list only: the file brings it
    // back, unchanged as it is.
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    child<QAction>(one, "N6")->trigger();
    QCOMPARE(bookmarksOf(one), QStringList { "http://b.ru/" });
    QVERIFY(fileStampOf(m_file).settled);
    QVERIFY(activate(two));
    QVERIFY(activate(one));
    QCOMPARE(bookmarksOf(one), loaded);
    QCOMPARE(bookmarksOf(two), loaded);

    // Edited by hand in place: the same size, the modification time put back as it was.
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &before), 0);
    QVERIFY(writeFile(m_file, "http://a.ru/\r\nhttp://c.ru/\r\n"));
    const timespec times[2] = { { 0, UTIME_OMIT }, before.st_mtim };
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_file).constData(), times, 0), 0);
    QVERIFY(activate(two));
    QCOMPARE(bookmarksOf(two), (QStringList { "http://a.ru/", "http://c.ru/" }));

    // Added in the other window, which replaces the file.
    addressBox(two)->setEditText(QStringLiteral("http://d.ru/"));
    child<QAction>(two, "N4")->trigger();
    QVERIFY(activate(one));
    QCOMPARE(bookmarksOf(one), (QStringList { "http://a.ru/", "http://c.ru/", "http://d.ru/" }));
    QCOMPARE(readFile(m_file), QByteArray("http://a.ru/\r\nhttp://c.ru/\r\nhttp://d.ru/\r\n"));
    program.closeWindows();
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
    // The page window runs from a copy of this test in a folder of its own, which
    // "nobody" can reach wherever the build lives.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::setPermissions(
        folder.path(), folderWritable ? QFile::Permissions(0x7777) : QFile::Permissions(0x7755)));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("pages.kvn"));
    const QByteArrayList earlier = sortedLines(
        { "http://earlier.ru/", codepage::encode(QStringLiteral("http://старая.рф/закладка")) });
    const QByteArray earlierBytes = LineList::joinLines(earlier);
    QVERIFY(writeFile(file, earlierBytes));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions anyone =
        ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Unreadable but writable: only the program itself can keep such a file from being
    // written over.
    const QFile::Permissions writeOnly = ownerOnly | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(file, readable ? anyone : writeOnly));
    const QByteArrayList shown = readable ? earlier : QByteArrayList();

    const QString added = QStringLiteral("http://new.ru/");
    const ChildRun run = pageWindowRole.run(
        { { "nobody", true },
          { "unreadable", !readable },
          { "folderWritable", folderWritable },
          { "steps", QJsonArray { QStringLiteral("add:") + added, QStringLiteral("removeall") } } },
        ChildUser::Nobody, folder.path());
    KELVANE_VERIFY_CHILD(run);

    // Reading still works where the file allows it.
    QCOMPARE(stringsOf(run.report[QLatin1String("loaded")]), decoded(shown));
    const QJsonArray steps = run.report[QLatin1String("steps")].toArray();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[0][QLatin1String("modal")].toString(), addFailedMessage());
    QCOMPARE(stringsOf(steps[0][QLatin1String("list")]),
             decoded(sortedLines(shown + QByteArrayList { added.toLatin1() })));
    QCOMPARE(steps[1][QLatin1String("modal")].toString(), cannotCreateReport(file));
    QCOMPARE(stringsOf(steps[1][QLatin1String("list")]), QStringList());

    // Neither the failed add nor the failed "remove all" touched the file.
    QCOMPARE(readFile(file), earlierBytes);
    QCOMPARE(entriesOf(folder.path()),
             QStringList({ QStringLiteral("pages.kvn"),
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName() }));
}

void TestBookmarks::killedWhileSaving()
{
    const QByteArray before = "http://before.ru/\r\n";
    QVERIFY(writeFile(m_file, before));

    SaverLists lists;
    // A failure is replayed with the seed it printed.
    quint32 seed = QRandomGenerator::global()->generate();
    if (const QByteArray given = qgetenv(seedVariable); !given.isEmpty()) {
        bool ok = false;
        seed = given.toUInt(&ok);
        QVERIFY2(ok,
                 qPrintable(QString::fromLatin1(seedVariable) + QStringLiteral(" is no number: ")
                            + QString::fromLocal8Bit(given)));
    }
    QRandomGenerator random(seed);
    qInfo("random seed %u; to replay: %s=%u QT_QPA_PLATFORM=offscreen %s killedWhileSaving", seed,
          seedVariable, seed, qPrintable(QCoreApplication::applicationFilePath()));

    const int rounds = 200;
    int keptEarlier = 0;
    int tookNew = 0;
    int leftovers = 0;
    QByteArray previous = before;
    for (int round = 0; round < rounds; ++round) {
        // Kill as the saver starts, or after a few saves, at a random point of the next.
        const int wait = random.bounded(4);
        const int delay = random.bounded(6000);
        const ChildRun run =
            killSaverRole.run({ { "round", round }, { "wait", wait }, { "delay", delay } });
        KELVANE_VERIFY_CHILD(run);
        const qint64 completed = run.report["completed"].toInteger(-1);
        QVERIFY2(completed >= wait,
                 qPrintable(QStringLiteral("round %1: %2 saves completed, waited for %3")
                                .arg(round)
                                .arg(completed)
                                .arg(wait)));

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
    qInfo("%d kills: %d left the list saved before, %d the list being saved; temporary files "
          "left behind: %d",
          rounds, keptEarlier, tookNew, leftovers);
}

KELVANE_PROGRAM_TEST_MAIN(TestBookmarks)

#include "tst_bookmarks.moc"
