#include "browser/browser.h"
#include "browser/profile.h"
#include "frame/application.h"
#include "page/files/downloadswindow.h"
#include "page/window/pagewindow.h"
#include "support/child.h"
#include "support/filedialogs.h"
#include "support/files.h"
#include "support/modals.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/questions.h"
#include "support/webserver.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane::test;

namespace {

QString homeDir()
{
    return QDir::homePath();
}

// Where the save dialog should start: the download folder of the test's own home.
QString downloadDir()
{
    return QDir(homeDir()).filePath(QStringLiteral("Downloads"));
}

// Where the engine keeps a file before the user has said where it goes.
QString tempDir()
{
    return QFile::decodeName(qgetenv("TMPDIR"));
}

// Every file under the home folder, by its path there, but for the test's own folders and
// what the file dialog keeps of its history.
QStringList filesInHome()
{
    const QDir home(homeDir());
    // The test's own, the engine's profile, which the program keeps in the home, and what
    // Qt and the graphics library keep of their drawing on a display.
    const QStringList ours { QStringLiteral("runtime/"),
                             QStringLiteral("tmp/"),
                             QStringLiteral(".config/Kelvane/QtProject.conf"),
                             QStringLiteral(".local/share/Kelvane/QtWebEngine/"),
                             QStringLiteral(".cache/Kelvane/QtWebEngine/"),
                             QStringLiteral(".cache/qtshadercache-"),
                             QStringLiteral(".cache/mesa_shader_cache") };
    QStringList files;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = home.relativeFilePath(it.next());
        if (std::none_of(ours.cbegin(), ours.cend(),
                         [&](const QString &prefix) { return file.startsWith(prefix); }))
            files << file;
    }
    files.sort();
    return files;
}

// The files left in the home, as filesInHome, once the engine has removed its own file of a
// download's start: it does so a moment after the program has held or refused the download,
// on a thread of its own. Waits for that at most engineTimeout.
QString filesLeftInHome()
{
    (void)QTest::qWaitFor([] { return filesInHome().isEmpty(); }, engineTimeout);
    return filesInHome().join(u' ');
}

void removeTree(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// A row of the downloads window, as the user reads it.
struct Row
{
    QString name;
    QString state;
    int progress = -1; // per mille; -1 while the length is unknown
    bool cancellable = false;
};

QList<Row> rowsOf(kelvane::DownloadsWindow *window)
{
    QList<Row> rows;
    for (QWidget *row : window->findChildren<QWidget *>(QStringLiteral("DownloadRow"))) {
        Row r;
        r.name = child<QLabel>(row, "DownloadName")->text();
        r.state = child<QLabel>(row, "DownloadState")->text();
        auto *bar = child<QProgressBar>(row, "DownloadProgress");
        r.progress = bar->maximum() == 0 ? -1 : bar->value() * 1000 / bar->maximum();
        r.cancellable = !child<QPushButton>(row, "DownloadCancel")->isHidden();
        rows << r;
    }
    return rows;
}

QString stateOf(kelvane::DownloadsWindow *window, int row = 0)
{
    const QList<Row> rows = rowsOf(window);
    return row < rows.size() ? rows[row].state : QStringLiteral("(no row %1)").arg(row);
}

// The question panels a page window shows.
// The test's web server: "file?name=N" a download of "payload" whose suggested name is N
// (percent-encoded UTF-8); "slow?total=T" a download of T bytes whose first 1024 come at
// once and the rest only when the test says; "cut" a download whose body always ends
// after 1,000 of its 100,000 bytes; "resumable" the same, but one the engine may resume
// from where it broke off (a validator, and ranges answered); "several" a page that,
// once its button is clicked ("several?auto": at once), script-clicks a download link every
// 500 ms, four times; "invoice?name=N&after=MS" a page that goes to "file?name=N" (or to
// the address "&to=" gives) MS ms after a click on its link or a key pressed in it
// ("&auto": after it has loaded).
void routeDownloads(WebServer &server)
{
    server.route("file", [](const Request &request) {
        Reply reply;
        const QByteArray name = request.query.mid(request.query.indexOf('=') + 1);
        reply.headers = "Content-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename*=UTF-8''"
            + name + "\r\n";
        reply.body = "payload";
        return reply;
    });
    server.route("slow", [](const Request &request) {
        Reply reply;
        const QByteArray total = request.query.mid(request.query.indexOf('=') + 1);
        reply.headers = "Content-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename=\"slow.bin\"\r\n"
                        "Content-Length: "
            + total + "\r\n";
        reply.body = QByteArray(1024, 's');
        reply.hold = true;
        return reply;
    });
    server.route("cut", [](const Request &) {
        Reply reply;
        reply.headers = "Content-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename=\"cut.bin\"\r\n";
        reply.body = QByteArray(1000, 'c');
        reply.length = 100000;
        return reply;
    });
    server.route("resumable", [](const Request &request) {
        constexpr qint64 total = 100000;
        const QByteArray range = request.headers.value("range");
        const qint64 from =
            range.startsWith("bytes=") ? range.mid(6).split('-').value(0).toLongLong() : 0;
        Reply reply;
        reply.headers = "Content-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename=\"cut.bin\"\r\n"
                        "Accept-Ranges: bytes\r\nETag: \"v1\"\r\n";
        if (from > 0) {
            reply.status = "206 Partial Content";
            reply.headers += "Content-Range: bytes " + QByteArray::number(from) + "-"
                + QByteArray::number(total - 1) + "/" + QByteArray::number(total) + "\r\n";
        }
        reply.body = QByteArray(1000, 'r');
        reply.length = total - from;
        return reply;
    });
    server.route("several", [](const Request &request) {
        return Reply::html("<button id='go' style='width:200px;height:60px'>Files</button><script>"
                           "function start() { let n = 0;"
                           " const timer = setInterval(() => {"
                           " const a = document.createElement('a');"
                           " a.href = '/file?name=f' + (++n) + '.bin'; a.download = '';"
                           " document.body.appendChild(a); a.click();"
                           " if (n === 4) clearInterval(timer); }, 500); }"
                           "document.getElementById('go').onclick = start;"
                           + QByteArray(request.query == "auto" ? "start();" : "") + "</script>");
    });
    server.route("invoice", [](const Request &request) {
        return Reply::html(
            "<a id='link' href='#' style='display:block;width:200px;height:60px'>Счёт</a><script>"
            "const q = new URLSearchParams(location.search);"
            "const go = () => setTimeout(() => location = q.get('to') || '/file?name=' +"
            " encodeURIComponent(q.get('name')), Number(q.get('after')));"
            "document.getElementById('link').onclick = e => { e.preventDefault(); go(); };"
            "document.onkeydown = go;"
            + QByteArray(request.query.contains("auto") ? "go();" : "") + "</script>");
    });
}

// Brings the window forward as the user's click would; a display with no window manager
// does nothing of the kind by itself.
bool activate(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QString fileUrl(const WebServer &server, const QString &name)
{
    return server.url(QStringLiteral("file?name=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void hostileNames_data();
    void hostileNames();
    void startFolder_data();
    void startFolder();
    void replaceAsksFirst_data();
    void replaceAsksFirst();
    void progressAndCompletion();
    void cancelRemovesPartialFile_data();
    void cancelRemovesPartialFile();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void severalDownloads_data();
    void severalDownloads();
    void backgroundDownloadWaits_data();
    void backgroundDownloadWaits();
    void usersActDecides_data();
    void usersActDecides();
    void backgroundDownloadsWaitOneAtATime();
    void heldDownloadGoesNoFurther();
    void programEndRemovesPartialFile();
    void waitingDownloadInTheProgram();
    void unwritableFolderSaysWhy();

private:
    // A page window alone, whose downloads show in the test's downloads window.
    TMDIChild *newPage();
    // Starts the slow download in a new page window and saves it as Downloads/slow.bin;
    // false when its first 1024 bytes never came.
    bool startSlow(qint64 total, ModalAnswerer &answerer);

    WebServer m_server;
    // What the pages share; made before them and the downloads window, gone after them.
    std::unique_ptr<kelvane::Browser> m_browser;
    std::unique_ptr<kelvane::DownloadsWindow> m_downloads;
    LonePages m_pages;
};

void TestDownloads::initTestCase()
{
    // The environment main() set up: nothing here may reach the real user's folders.
    QVERIFY(homeDir().startsWith(QStringLiteral("/")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), downloadDir());
    QVERIFY(tempDir().startsWith(homeDir()));
    routeDownloads(m_server);
}

void TestDownloads::init()
{
    // Every test starts with no download folder, and finds it made.
    removeTree(downloadDir());
    removeTree(QDir(homeDir()).filePath(QStringLiteral("Загрузки")));
    removeTree(QDir(homeDir()).filePath(QStringLiteral(".config")));
    for (const QString &entry : entriesOf(tempDir()))
        removeTree(QDir(tempDir()).filePath(entry));
    m_browser = std::make_unique<kelvane::Browser>();
    m_downloads = std::make_unique<kelvane::DownloadsWindow>();
}

void TestDownloads::cleanup()
{
    m_pages.clear();
    // As at the end of the program: what still runs is cancelled.
    m_downloads.reset();
    m_browser.reset();
    m_server.finishHeld();
    limitFileSize(RLIM_INFINITY);
}

TMDIChild *TestDownloads::newPage()
{
    kelvane::PageContext context;
    context.downloads = [this] { return m_downloads.get(); };
    return m_pages.newPage(context);
}

bool TestDownloads::startSlow(qint64 total, ModalAnswerer &answerer)
{
    TMDIChild *page = newPage();
    page->navigate(m_server.url(QStringLiteral("slow?total=%1").arg(total)));
    const QString partial = QDir(downloadDir()).filePath(QStringLiteral("slow.bin.download"));
    return QTest::qWaitFor(
        [&] { return answerer.handled() > 0 && QFileInfo(partial).size() == 1024; }, engineTimeout);
}

void TestDownloads::hostileNames_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("offered");

    QTest::newRow("plain") << "data.bin"
                           << "data.bin";
    QTest::newRow("up and into a folder") << "../.config/autostart/evil.desktop"
                                          << "evil.desktop";
    QTest::newRow("absolute path")
        << QDir(homeDir()).filePath(QStringLiteral(".profile")) << "profile";
    QTest::newRow("..") << ".."
                        << "download";
    QTest::newRow(".") << "."
                       << "download";
    QTest::newRow("/") << "/"
                       << "download";
    // With no name at all the engine takes the last part of the address.
    QTest::newRow("empty") << ""
                           << "file";
    QTest::newRow("control characters") << QStringLiteral("a\tb\u202E\x01.txt") << "ab.txt";
    QTest::newRow("1,000 characters") << QString(996, u'ж') + QStringLiteral(".txt")
                                      << QString(118, u'ж') + QStringLiteral(".txt");
}

// Whatever the page suggests, the dialog opens in the download folder with a plain name
// in it, and Enter saves there and nowhere else.
void TestDownloads::hostileNames()
{
    QFETCH(QString, suggested);
    QFETCH(QString, offered);
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen) });
    TMDIChild *page = newPage();
    page->navigate(fileUrl(m_server, suggested));

    const QString saved = QDir(downloadDir()).filePath(offered);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(saved), QByteArray("payload"), engineTimeout);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Сохранить"));
    QCOMPARE(seen[0].folder, downloadDir());
    QCOMPARE(seen[0].name, offered);
    QCOMPARE(seen[0].parent, page);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Готово: 7 байт"),
                              engineTimeout);
    QCOMPARE(entriesOf(downloadDir()), QStringList { offered });
    QCOMPARE(filesInHome(), QStringList { QStringLiteral("Downloads/") + offered });
    QCOMPARE(answerer.handled(), 1);
}

void TestDownloads::startFolder_data()
{
    QTest::addColumn<QString>("userDirs"); // what ~/.config/user-dirs.dirs holds; none if empty
    QTest::addColumn<QString>("inTheWay"); // a file made where the folder would be
    QTest::addColumn<QString>("folder"); // where the dialog starts, under the home folder

    QTest::newRow("missing, made") << ""
                                   << ""
                                   << "Downloads";
    QTest::newRow("named by the desktop") << "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n"
                                          << ""
                                          << "Загрузки";
    QTest::newRow("a file in its way") << ""
                                       << "Downloads"
                                       << "";
}

// The dialog starts in the download folder, made when missing, else in the home folder,
// never where the program runs; it comes once, from the window that started the download,
// even with another page window open; cancelled, nothing is written anywhere.
void TestDownloads::startFolder()
{
    QFETCH(QString, userDirs);
    QFETCH(QString, inTheWay);
    QFETCH(QString, folder);
    const QDir home(homeDir());
    if (!userDirs.isEmpty()) {
        QVERIFY(home.mkpath(QStringLiteral(".config")));
        QVERIFY(
            writeFile(home.filePath(QStringLiteral(".config/user-dirs.dirs")), userDirs.toUtf8()));
    }
    if (!inTheWay.isEmpty())
        QVERIFY(writeFile(home.filePath(inTheWay), "not a folder"));
    // The program runs where its config.ini is.
    QTemporaryDir current(home.filePath(QStringLiteral("current-XXXXXX")));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(current.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });

    QList<OfferedSave> seen;
    ModalAnswerer answerer({ cancelSave(&seen) });
    newPage();
    TMDIChild *page = newPage();
    page->navigate(fileUrl(m_server, QStringLiteral("data.bin")));
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, engineTimeout);
    QVERIFY(answerer.flush());

    QCOMPARE(answerer.handled(), 1);
    QCOMPARE(seen[0].parent, page);
    QCOMPARE(seen[0].folder, folder.isEmpty() ? homeDir() : home.filePath(folder));
    QCOMPARE(seen[0].name, QStringLiteral("data.bin"));
    QVERIFY(QFileInfo(seen[0].folder).isDir());
    QCOMPARE(entriesOf(seen[0].folder).contains(QStringLiteral("data.bin")), false);
    QCOMPARE(entriesOf(current.path()), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(tempDir()), QStringList(), engineTimeout);
    QCOMPARE(m_downloads->count(), 0);
}

void TestDownloads::replaceAsksFirst_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("Нет") << false;
    QTest::newRow("Да") << true;
}

// Saving over a file asks first. "Нет" goes back to the dialog and leaves the file as it
// was; "Да" replaces it.
void TestDownloads::replaceAsksFirst()
{
    QFETCH(bool, replace);
    QVERIFY(QDir().mkpath(downloadDir()));
    const QString existing = QDir(downloadDir()).filePath(QStringLiteral("data.bin"));
    const QString other = QDir(downloadDir()).filePath(QStringLiteral("другое.bin"));
    QVERIFY(writeFile(existing, "old"));

    QString asked;
    QString pressed;
    bool backInDialog = false;
    ModalAnswerer answerer({
        [&](QWidget *dialog) {
            QLineEdit *edit = fileNameEdit(dialog);
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("data.bin"));
            QTest::keyClick(edit, Qt::Key_Return);
            // The box has been answered by now.
            backInDialog = dialog->isVisible();
            if (backInDialog) {
                typeFileName(edit, QStringLiteral("другое.bin"));
                QTest::keyClick(edit, Qt::Key_Return);
            }
        },
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                ModalAnswerer::close()(modal);
                return;
            }
            asked = box->text();
            QAbstractButton *button = box->button(replace ? QMessageBox::Yes : QMessageBox::No);
            pressed = button->text();
            button->click();
        },
    });
    newPage()->navigate(fileUrl(m_server, QStringLiteral("data.bin")));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Готово: 7 байт"),
                              engineTimeout);

    QCOMPARE(asked, QStringLiteral("data.bin уже существует.\nЗаменить его?"));
    QCOMPARE(pressed, replace ? QStringLiteral("&Да") : QStringLiteral("&Нет"));
    QCOMPARE(backInDialog, !replace);
    QCOMPARE(readFile(existing), replace ? QByteArray("payload") : QByteArray("old"));
    if (!replace)
        QCOMPARE(readFile(other), QByteArray("payload"));
    QCOMPARE(entriesOf(downloadDir()).size(), replace ? 1 : 2);
    QCOMPARE(answerer.handled(), 2);
}

// A download shows its progress in the downloads window, goes on after the page window
// that started it has closed, and says when it is done.
void TestDownloads::progressAndCompletion()
{
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen) });
    QVERIFY(startSlow(2048, answerer));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()),
                              QStringLiteral("Загружается: 1,0 КБ из 2,0 КБ"), engineTimeout);
    QList<Row> rows = rowsOf(m_downloads.get());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, QStringLiteral("slow.bin"));
    QCOMPARE(rows[0].progress, 500);
    QVERIFY(rows[0].cancellable);
    // A window of its own, shown, and blocking nothing.
    QVERIFY(m_downloads->isVisible());
    QVERIFY(m_downloads->isWindow());
    QCOMPARE(m_downloads->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(m_downloads->windowTitle(), QStringLiteral("Загрузки"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QPointer<TMDIChild> page = m_pages.pages().constFirst();
    page->close();
    QTRY_VERIFY(!page);
    m_server.finishHeld(QByteArray(1024, 't'));

    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Готово: 2,0 КБ"),
                              engineTimeout);
    rows = rowsOf(m_downloads.get());
    QCOMPARE(rows[0].progress, 1000);
    QVERIFY(!rows[0].cancellable);
    QCOMPARE(readFile(QDir(downloadDir()).filePath(QStringLiteral("slow.bin"))),
             QByteArray(1024, 's') + QByteArray(1024, 't'));
    QCOMPARE(entriesOf(downloadDir()), QStringList { QStringLiteral("slow.bin") });
}

void TestDownloads::cancelRemovesPartialFile_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("a new file") << false;
    QTest::newRow("replacing a file") << true;
}

// "Отмена" stops the download and takes away what it wrote; a file it was to replace
// stays as it was.
void TestDownloads::cancelRemovesPartialFile()
{
    QFETCH(bool, replacing);
    const QString target = QDir(downloadDir()).filePath(QStringLiteral("slow.bin"));
    if (replacing) {
        QVERIFY(QDir().mkpath(downloadDir()));
        QVERIFY(writeFile(target, "old"));
    }
    QList<OfferedSave> seen;
    // The replace question, when it comes, is answered "Да".
    ModalAnswerer answerer({ saveAs(&seen) }, ModalAnswerer::click(QMessageBox::Yes));
    QVERIFY(startSlow(1 << 20, answerer));
    // Until it is whole, the engine writes beside the file, under another name.
    QCOMPARE(readFile(target), replacing ? QByteArray("old") : QByteArray("(unreadable)"));

    QWidget *row = m_downloads->findChild<QWidget *>(QStringLiteral("DownloadRow"));
    QVERIFY(row);
    QTest::mouseClick(child<QPushButton>(row, "DownloadCancel"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Отменено"),
                              engineTimeout);
    QVERIFY(!rowsOf(m_downloads.get())[0].cancellable);
    const QStringList left = replacing ? QStringList { QStringLiteral("slow.bin") } : QStringList();
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(downloadDir()), left, engineTimeout);
    if (replacing)
        QCOMPARE(readFile(target), QByteArray("old"));
    QCOMPARE(entriesOf(tempDir()), QStringList());
}

void TestDownloads::failureSaysWhy_data()
{
    QTest::addColumn<QString>("how"); // the server's route, or "full" for a full disk
    QTest::addColumn<QString>("leftover"); // a file already there, which must stay as it was
    QTest::addColumn<QString>("state");

    const QString cut = QStringLiteral("Ошибка: сервер передал файл не полностью");
    QTest::newRow("cut short") << "cut"
                               << "" << cut;
    // The engine keeps what it has of a file it could resume; nothing here resumes it.
    QTest::newRow("cut short, resumable") << "resumable"
                                          << "" << cut;
    // The engine then writes beside the leftover, as "cut.bin (1).download", and moves
    // to "cut.bin (2).download" and back as it restarts.
    QTest::newRow("cut short, resumable, beside a leftover") << "resumable"
                                                             << "cut.bin.download" << cut;
    QTest::newRow("the disk is full") << "full"
                                      << "" << QStringLiteral("Ошибка: не удалось записать файл");
}

// A failed download says why, and leaves nothing behind. The engine restarts one that
// broke off by itself a few times first; that asks nothing again and adds no row.
void TestDownloads::failureSaysWhy()
{
    QFETCH(QString, how);
    QFETCH(QString, leftover);
    QFETCH(QString, state);
    if (!leftover.isEmpty()) {
        QVERIFY(QDir().mkpath(downloadDir()));
        QVERIFY(writeFile(QDir(downloadDir()).filePath(leftover), "leftover"));
    }
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen) });
    if (how == QLatin1String("full")) {
        QVERIFY(startSlow(1 << 20, answerer));
        // Writes past what is there fail from now on, as on a full disk.
        QVERIFY(limitFileSize(4096));
        m_server.finishHeld(QByteArray(1 << 19, 'x'));
    } else {
        newPage()->navigate(m_server.url(how));
    }
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), state, engineTimeout);
    limitFileSize(RLIM_INFINITY);
    QCOMPARE(m_downloads->count(), 1);
    QVERIFY(!rowsOf(m_downloads.get())[0].cancellable);
    QCOMPARE(answerer.handled(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(downloadDir()),
                              leftover.isEmpty() ? QStringList() : QStringList { leftover },
                              engineTimeout);
    if (!leftover.isEmpty())
        QCOMPARE(readFile(QDir(downloadDir()).filePath(leftover)), QByteArray("leftover"));
    QCOMPARE(entriesOf(tempDir()), QStringList());
}

void TestDownloads::severalDownloads_data()
{
    QTest::addColumn<bool>("allow");
    QTest::newRow("Нет") << false;
    QTest::newRow("Да") << true;
}

// A page that starts one download after another at the user's click asks where to save the
// first; the next asks first, inside the page window, whether the page may download
// several files.
// "Нет" cancels that one and the ones that follow without a word; "Да" lets each ask
// where to save it.
void TestDownloads::severalDownloads()
{
    QFETCH(bool, allow);
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen) }, cancelSave(&seen));
    TMDIChild *page = newPage();
    // How each download stood once the program had answered it, in order.
    QList<QWebEngineDownloadRequest::DownloadState> states;
    const auto watch = connect(kelvane::browserProfile(), &QWebEngineProfile::downloadRequested,
                               this, [&](QWebEngineDownloadRequest *d) { states << d->state(); });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });

    // The question waits inside the engine's call, so it is answered from inside that
    // wait, as the user would.
    QString site;
    QString text;
    QWidget *modalMeanwhile = nullptr;
    qsizetype savedMeanwhile = -1;
    bool answered = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        const QList<QWidget *> panels = questionPanels(page);
        if (answered || panels.isEmpty())
            return;
        answered = true;
        site = child<QLabel>(panels[0], "QuestionSite")->text();
        text = child<QLabel>(panels[0], "QuestionText")->text();
        modalMeanwhile = QApplication::activeModalWidget();
        savedMeanwhile = seen.size();
        if (QPushButton *button =
                questionButton(panels[0], allow ? QStringLiteral("Да") : QStringLiteral("Нет")))
            button->click();
    });
    answer.start(10);
    page->navigate(m_server.url(QStringLiteral("several")));
    QVERIFY(activate(page));
    clickElement(page->browser()->view(), QStringLiteral("go"));

    // The page clicks four times.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 4, engineTimeout);
    QVERIFY(answered);
    QCOMPARE(site, m_server.url(QStringLiteral("several")));
    QCOMPARE(text,
             QStringLiteral("Страница загружает ещё один файл. Разрешить ей загружать "
                            "несколько файлов?"));
    // Asked inside the page window, with nothing modal, once the first was saved.
    QCOMPARE(modalMeanwhile, nullptr);
    QCOMPARE(savedMeanwhile, 1);
    QCOMPARE(questionPanels(page).size(), 0);
    using State = QWebEngineDownloadRequest::DownloadState;
    QCOMPARE(states[0], State::DownloadInProgress);
    for (qsizetype i = 1; i < states.size(); ++i)
        QCOMPARE(states[i], State::DownloadCancelled);
    QStringList names;
    for (const OfferedSave &offered : std::as_const(seen))
        names << offered.name;
    // Allowed, the test's user cancels each in its save dialog.
    if (allow)
        QCOMPARE(names, QStringList({ "f1.bin", "f2.bin", "f3.bin", "f4.bin" }));
    else
        QCOMPARE(names, QStringList { "f1.bin" });
    QCOMPARE(answerer.handled(), int(names.size()));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(QDir(downloadDir()).filePath(QStringLiteral("f1.bin"))),
                              QByteArray("payload"), engineTimeout);
    QCOMPARE(m_downloads->count(), 1);
    QCOMPARE(entriesOf(downloadDir()), QStringList { "f1.bin" });
}

void TestDownloads::backgroundDownloadWaits_data()
{
    // A button of the notice; "row": the downloads window's "Отмена"; "close" its window;
    // "end" the program.
    QTest::addColumn<QString>("answer");
    QTest::newRow("Сохранить...") << "Сохранить...";
    QTest::newRow("Отмена") << "Отмена";
    QTest::newRow("Отмена in the downloads window") << "row";
    QTest::newRow("its window closes") << "close";
    QTest::newRow("the program ends") << "end";
}

// A page in a window the user is not working in starts a download by itself: no dialog
// comes, the keyboard stays where the user types, and nothing is saved; that page window
// says so in a notice, and the downloads window shows it waiting. Saved from the notice,
// the dialog comes then and the file is written; refused, or its window or the program
// gone, nothing is left of it anywhere.
void TestDownloads::backgroundDownloadWaits()
{
    QFETCH(QString, answer);
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen) });
    TMDIChild *front = newPage();
    TMDIChild *back = newPage();
    int requested = 0;
    const auto watch = connect(kelvane::browserProfile(), &QWebEngineProfile::downloadRequested,
                               this, [&] { ++requested; });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    const QString address =
        m_server.url(QStringLiteral("invoice?name=invoice.pdf&after=1500&auto"));
    back->navigate(address);
    // The user goes on typing in the other window's address box.
    QVERIFY(activate(front));
    QComboBox *box = addressBox(front);
    box->setFocus(Qt::OtherFocusReason);
    box->lineEdit()->selectAll();
    QWidget *typing = QApplication::focusWidget();
    QVERIFY(typing && front->isAncestorOf(typing));

    QTRY_COMPARE_WITH_TIMEOUT(questionPanels(back, QStringLiteral("download")).size(), 1,
                              engineTimeout);
    QCOMPARE(requested, 1);
    QCOMPARE(answerer.handled(), 0);
    QCOMPARE(QApplication::activeWindow(), front);
    QCOMPARE(QApplication::focusWidget(), typing);
    // Keys go to the window that has the keyboard, as a keyboard's do.
    for (const char c : QByteArray("abc"))
        QTest::keyClick(QGuiApplication::focusWindow(), c);
    QCOMPARE(box->currentText(), QStringLiteral("abc"));
    QCOMPARE(filesLeftInHome(), QString());

    QWidget *notice = questionPanels(back, QStringLiteral("download")).constFirst();
    QCOMPARE(child<QLabel>(notice, "QuestionTitle")->text(),
             QStringLiteral("Загрузка ждёт вашего ответа"));
    QCOMPARE(child<QLabel>(notice, "QuestionSite")->text(), address);
    QCOMPARE(child<QLabel>(notice, "QuestionText")->text(),
             QStringLiteral("Страница начала загрузку файла «invoice.pdf» без вашего щелчка или "
                            "нажатия клавиши. Файл не сохранён."));
    QVERIFY(questionButton(notice, QStringLiteral("Отмена")));
    QVERIFY(questionButton(notice, QStringLiteral("Сохранить...")));
    QList<Row> rows = rowsOf(m_downloads.get());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, QStringLiteral("invoice.pdf"));
    QCOMPARE(rows[0].state, QStringLiteral("Ждёт вашего ответа в окне страницы"));
    QVERIFY(rows[0].cancellable);

    if (answer == QLatin1String("close")) {
        back->close();
    } else if (answer == QLatin1String("row")) {
        QTest::mouseClick(
            child<QPushButton>(m_downloads->findChild<QWidget *>(QStringLiteral("DownloadRow")),
                               "DownloadCancel"),
            Qt::LeftButton);
    } else if (answer == QLatin1String("end")) {
        // As at the end of the program: the windows, then what they shared.
        m_pages.clear();
        m_downloads.reset();
        m_browser.reset();
    } else {
        QTest::mouseClick(questionButton(notice, answer), Qt::LeftButton);
    }

    if (answer == QStringLiteral("Сохранить...")) {
        const QString saved = QDir(downloadDir()).filePath(QStringLiteral("invoice.pdf"));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(saved), QByteArray("payload"), engineTimeout);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Сохранить"));
        QCOMPARE(seen[0].folder, downloadDir());
        QCOMPARE(seen[0].name, QStringLiteral("invoice.pdf"));
        QCOMPARE(seen[0].parent, back);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Готово: 7 байт"),
                                  engineTimeout);
        QCOMPARE(filesInHome(), QStringList { QStringLiteral("Downloads/invoice.pdf") });
    } else {
        QCOMPARE(answerer.handled(), 0);
        if (m_downloads)
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Отменено"),
                                      engineTimeout);
        QCOMPARE(filesLeftInHome(), QString());
    }
    if (answer != QLatin1String("end") && answer != QLatin1String("close")) {
        QCOMPARE(questionPanels(back).size(), 0);
        QVERIFY(!rowsOf(m_downloads.get())[0].cancellable);
    }
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(tempDir()), QStringList(), engineTimeout);
}

void TestDownloads::usersActDecides_data()
{
    QTest::addColumn<QString>("act"); // "click" on the page's link, a "key" in it, or nothing
    QTest::addColumn<int>("after"); // ms from it, or from the page's load, to the download
    QTest::addColumn<bool>("dialog"); // the save dialog at once; else the notice

    QTest::newRow("a click on the link") << "click" << 0 << true;
    QTest::newRow("a key in the page") << "key" << 0 << true;
    QTest::newRow("a click, the download a second later") << "click" << 1000 << true;
    QTest::newRow("a click, the download six seconds later") << "click" << 6000 << false;
    QTest::newRow("nothing, the page's own timer") << "" << 1000 << false;
}

// In the window the user works in, a download that comes within five seconds of the user's
// click or key in the page opens the save dialog at once, as it always did; one that comes
// of nothing the user did, or later, waits in the notice, and the keyboard stays put.
void TestDownloads::usersActDecides()
{
    QFETCH(QString, act);
    QFETCH(int, after);
    QFETCH(bool, dialog);
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ cancelSave(&seen) });
    TMDIChild *page = newPage();
    QVERIFY(activate(page));
    QWebEngineView *view = page->browser()->view();
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    page->navigate(m_server.url(QStringLiteral("invoice?name=invoice.pdf&after=%1%2")
                                    .arg(after)
                                    .arg(act.isEmpty() ? QStringLiteral("&auto") : QString())));
    QVERIFY(loaded.wait(engineTimeout));
    if (act == QLatin1String("click")) {
        clickElement(view, QStringLiteral("link"));
    } else if (act == QLatin1String("key")) {
        QVERIFY(drawnOnce(view->page()));
        view->focusProxy()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QGuiApplication::focusWindow(), 'a');
    }
    QWidget *focused = QApplication::focusWidget();

    if (dialog) {
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, engineTimeout);
        QCOMPARE(seen[0].name, QStringLiteral("invoice.pdf"));
        QCOMPARE(seen[0].parent, page);
        QCOMPARE(questionPanels(page, QStringLiteral("download")).size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(questionPanels(page, QStringLiteral("download")).size(), 1,
                                  engineTimeout + after);
        QCOMPARE(answerer.handled(), 0);
        QCOMPARE(QApplication::focusWidget(), focused);
    }
    QCOMPARE(filesLeftInHome(), QString());
}

// A page that starts one download after another by itself gets one notice: the first waits,
// the others go without a word, and nothing is saved.
void TestDownloads::backgroundDownloadsWaitOneAtATime()
{
    ModalAnswerer answerer;
    // A question whether the page may download several files, should one come, is refused:
    // it would hold the engine's call, and this test with it.
    QuestionAnswerer several([](QWidget *panel, int) {
        if (panel->property("kind").toString() == QLatin1String("downloads"))
            QuestionAnswerer::click(panel, QStringLiteral("Нет"));
    });
    TMDIChild *page = newPage();
    QList<QWebEngineDownloadRequest::DownloadState> states;
    const auto watch = connect(kelvane::browserProfile(), &QWebEngineProfile::downloadRequested,
                               this, [&](QWebEngineDownloadRequest *d) { states << d->state(); });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    page->navigate(m_server.url(QStringLiteral("several?auto")));

    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 4, engineTimeout);
    using State = QWebEngineDownloadRequest::DownloadState;
    // The first is held: the engine's, until the user answers.
    QCOMPARE(states,
             QList<State>({ State::DownloadInProgress, State::DownloadCancelled,
                            State::DownloadCancelled, State::DownloadCancelled }));
    const QList<QWidget *> panels = questionPanels(page);
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels[0]->property("kind").toString(), QStringLiteral("download"));
    QVERIFY(child<QLabel>(panels[0], "QuestionText")->text().contains(QStringLiteral("«f1.bin»")));
    QCOMPARE(m_downloads->count(), 1);
    QCOMPARE(answerer.handled(), 0);
    QCOMPARE(filesLeftInHome(), QString());
}

// A held download goes no further than what had come when it was held, however much the
// server sends meanwhile, and none of it reaches the user's folders; saved, it goes on, and
// the whole file lands where the user said.
void TestDownloads::heldDownloadGoesNoFurther()
{
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen) });
    TMDIChild *page = newPage();
    constexpr int total = 4 << 20;
    page->navigate(
        m_server.url(QStringLiteral("invoice?to=/slow%3Ftotal%3D%1&after=300&auto").arg(total)));
    QTRY_COMPARE_WITH_TIMEOUT(questionPanels(page, QStringLiteral("download")).size(), 1,
                              engineTimeout);
    QCOMPARE(answerer.handled(), 0);
    // What there is of it is kept where the engine keeps what is not yet the user's.
    const auto kept = [] {
        QStringList files;
        QDirIterator it(tempDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files << QStringLiteral("%1 %2").arg(it.fileName()).arg(QFileInfo(file).size());
        }
        return files;
    };
    QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList { QStringLiteral("slow.bin.download 1024") },
                              engineTimeout);
    m_server.finishHeld(QByteArray(total - 1024, 't'));
    // Ample for a running download of this size from this machine to end.
    QTest::qWait(1000);
    QCOMPARE(kept(), QStringList { QStringLiteral("slow.bin.download 1024") });
    QCOMPARE(stateOf(m_downloads.get()), QStringLiteral("Ждёт вашего ответа в окне страницы"));
    QCOMPARE(filesLeftInHome(), QString());

    QTest::mouseClick(questionButton(questionPanels(page, QStringLiteral("download"))[0],
                                     QStringLiteral("Сохранить...")),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_downloads.get()), QStringLiteral("Готово: 4,0 МБ"),
                              engineTimeout);
    QCOMPARE(answerer.handled(), 1);
    QCOMPARE(readFile(QDir(downloadDir()).filePath(QStringLiteral("slow.bin"))),
             QByteArray(1024, 's') + QByteArray(total - 1024, 't'));
    QCOMPARE(filesInHome(), QStringList { QStringLiteral("Downloads/slow.bin") });
    QCOMPARE(entriesOf(tempDir()), QStringList());
}

// ---------------------------------------------------------------------------------------
// Child: the program, ended while a download runs.
//
// The program starts as it does, a page window saves a slow download in the download
// folder, and the program ends once its first bytes are on disk. The report's "during"
// is what the download folder held then.
const ChildRole endWhileDownloadingRole("end while downloading", [](const QJsonObject &) {
    kelvane::Application app(childArgc(), childArgv());
    WebServer server;
    routeDownloads(server);
    QJsonObject report;
    {
        Program program(QByteArray("showcaptions=1\r\n"));
        if (!program.start())
            return QJsonObject { { "error", "the frame never became active" } };
        QList<OfferedSave> seen;
        ModalAnswerer answerer({ saveAs(&seen) });
        TMDIChild *page = program.frame().newPageWindow();
        page->navigate(server.url(QStringLiteral("slow?total=1048576")));
        const QString partial = QDir(downloadDir()).filePath(QStringLiteral("slow.bin.download"));
        // The downloads window is made at the first download.
        const auto state = [&] {
            kelvane::DownloadsWindow *downloads = program.frame().downloadsWindow();
            return downloads ? stateOf(downloads) : QStringLiteral("(no downloads window)");
        };
        const QString running = QStringLiteral("Загружается: 1,0 КБ из 1,0 МБ");
        if (!QTest::qWaitFor(
                [&] { return QFileInfo(partial).size() == 1024 && state() == running; },
                engineTimeout))
            return QJsonObject { { "error", "the download never showed as running: " + state() } };
        report[QLatin1String("during")] = QJsonArray::fromStringList(entriesOf(downloadDir()));
        // The windows go as at the end of main(), then the application object.
    }
    return report;
});

// A download still running when the program ends leaves nothing behind.
void TestDownloads::programEndRemovesPartialFile()
{
    const ChildRun run = endWhileDownloadingRole.run();
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(stringsOf(run.report[QLatin1String("during")]),
             QStringList { QStringLiteral("slow.bin.download") });
    QCOMPARE(entriesOf(downloadDir()), QStringList());
    QCOMPARE(entriesOf(tempDir()), QStringList());
}

// ---------------------------------------------------------------------------------------
// Child: the program, with a download waiting in a page window in the background.
//
// The program starts as it does, with two page windows; the user types in the address box
// of the newer one while the page in the other starts a download by itself. The report:
// "modals", how many modal boxes or dialogs came; "kept", whether the keyboard stayed in
// the address box, its window the frame's active one; "typed", what the box then held;
// "home" and "temp", what the home (as filesLeftInHome) and the temporary folder held while the
// notice waited. The program then ends, the notice still waiting.
const ChildRole waitingInTheProgramRole("waiting in the program", [](const QJsonObject &) {
    kelvane::Application app(childArgc(), childArgv());
    WebServer server;
    routeDownloads(server);
    QJsonObject report;
    {
        Program program(QByteArray("showcaptions=1\r\n"));
        if (!program.start())
            return QJsonObject { { "error", "the frame never became active" } };
        ModalAnswerer answerer;
        TMDIChild *back = program.frame().newPageWindow();
        TMDIChild *front = program.frame().newPageWindow();
        back->navigate(server.url(QStringLiteral("invoice?name=invoice.pdf&after=1500&auto")));
        QComboBox *box = addressBox(front);
        box->setFocus(Qt::OtherFocusReason);
        box->lineEdit()->selectAll();
        QWidget *typing = QApplication::focusWidget();
        if (!QTest::qWaitFor(
                [&] { return questionPanels(back, QStringLiteral("download")).size() == 1; },
                engineTimeout))
            return QJsonObject { { "error", "no notice came" } };
        for (const char c : QByteArray("abc"))
            QTest::keyClick(QGuiApplication::focusWindow(), c);
        report[QLatin1String("modals")] = answerer.handled();
        report[QLatin1String("kept")] = QApplication::focusWidget() == typing
            && program.frame().clientArea()->activeSubWindow() == front;
        report[QLatin1String("typed")] = box->currentText();
        report[QLatin1String("home")] = filesLeftInHome();
        report[QLatin1String("temp")] = QJsonArray::fromStringList(entriesOf(tempDir()));
        // The windows go as at the end of main(), then the application object.
    }
    return report;
});

// In the program, the page window the user types in keeps the keyboard while the page in
// the other one starts a download by itself; the program ending with it still waiting
// leaves nothing of it on disk.
void TestDownloads::waitingDownloadInTheProgram()
{
    const ChildRun run = waitingInTheProgramRole.run();
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report[QLatin1String("modals")].toInt(), 0);
    QVERIFY(run.report[QLatin1String("kept")].toBool());
    QCOMPARE(run.report[QLatin1String("typed")].toString(), QStringLiteral("abc"));
    QCOMPARE(run.report[QLatin1String("home")].toString(), QString());
    // What there was of it was held among the temporary files (beside the program's own
    // current folder).
    const QStringList temp = stringsOf(run.report[QLatin1String("temp")]);
    QCOMPARE(temp.filter(QRegularExpression(QStringLiteral("^kelvane-download-"))).size(), 1);
    QCOMPARE(entriesOf(downloadDir()), QStringList());
    QCOMPARE(entriesOf(tempDir()), QStringList());
}

// ---------------------------------------------------------------------------------------
// Child: a user saving into a folder of theirs they may not write.
//
// The child makes a folder in its home that it may not write (mode 0555), and types a
// name in it into the save dialog. The report: "row", what the downloads window said
// once the download ended; "left", what the folder holds.
const ChildRole unwritableFolderRole("unwritable folder", [](const QJsonObject &) {
    kelvane::Application app(childArgc(), childArgv());
    const QString locked = QDir(homeDir()).filePath(QStringLiteral("locked"));
    const QByteArray lockedName = QFile::encodeName(locked);
    if (!QDir().mkpath(locked) || ::chmod(lockedName.constData(), 0555) != 0)
        return QJsonObject { { "error", "cannot make a folder of mode 0555" } };
    // The parent, root or not, removes the folder once the child is done.
    const auto unlock = qScopeGuard([&] { ::chmod(lockedName.constData(), 0755); });
    if (::access(lockedName.constData(), W_OK) == 0)
        return QJsonObject { { "skip", "this user may write a folder of mode 0555" } };

    WebServer server;
    routeDownloads(server);
    QJsonObject report;
    kelvane::Browser browser;
    kelvane::DownloadsWindow downloads;
    kelvane::PageContext context;
    context.downloads = [&downloads] { return &downloads; };
    QList<OfferedSave> seen;
    ModalAnswerer answerer({ saveAs(&seen, QDir(locked).filePath(QStringLiteral("data.bin"))) });
    auto page = std::make_unique<TMDIChild>(context);
    page->show();
    page->navigate(fileUrl(server, QStringLiteral("data.bin")));
    const auto ended = [&] {
        const QList<Row> rows = rowsOf(&downloads);
        return !rows.isEmpty() && !rows[0].cancellable;
    };
    if (!QTest::qWaitFor(ended, engineTimeout))
        return QJsonObject {
            { "error", QStringLiteral("the download never ended: ") + stateOf(&downloads) }
        };
    report[QLatin1String("row")] = stateOf(&downloads);
    report[QLatin1String("left")] = QJsonArray::fromStringList(entriesOf(locked));
    return report;
});

// A download into a folder the user may not write says so.
void TestDownloads::unwritableFolderSaysWhy()
{
    // The child runs from a copy of this test that "nobody" can reach.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const ChildRun run = unwritableFolderRole.run({}, ChildUser::Nobody, folder.path());
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report[QLatin1String("row")].toString(),
             QStringLiteral("Ошибка: нет прав на запись в эту папку"));
    QCOMPARE(stringsOf(run.report[QLatin1String("left")]), QStringList());
}

// A child run as "nobody" gets a home of its own in the temporary folder inside the test's.
KELVANE_PROGRAM_TEST_MAIN_OWN_HOME(TestDownloads, true)

#include "tst_downloads.moc"
