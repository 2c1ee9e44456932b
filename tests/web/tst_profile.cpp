#include "browser/browser.h"
#include "browser/chromium.h"
#include "browser/profile.h"
#include "browser/webbrowser.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"
#include "text/textwindow.h"

#include "support/child.h"
#include "support/files.h"
#include "support/pages.h"
#include "support/program.h"
#include "support/questions.h"
#include "support/webserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;
using namespace kelvane::test;

namespace {

// A web server that answers while the test waits on a child run: on a thread of its own.
class ServerThread : public QThread
{
public:
    explicit ServerThread(std::function<void(WebServer &)> routes) : m_routes(std::move(routes))
    {
        start();
        m_ready.acquire();
    }
    ~ServerThread() override
    {
        quit();
        wait();
    }

    QString url(const QString &path) const { return m_base + path; }

protected:
    void run() override
    {
        WebServer server;
        m_routes(server);
        m_base = server.url();
        m_ready.release();
        exec();
    }

private:
    std::function<void(WebServer &)> m_routes;
    QString m_base;
    QSemaphore m_ready;
};

// What a page window shows of the profile: the title and text of each such notice.
QStringList profileNotices(TMDIChild *page)
{
    QStringList notices;
    for (QWidget *panel : questionPanels(page, QStringLiteral("profile"))) {
        const auto *title = panel->findChild<QLabel *>(QStringLiteral("QuestionTitle"));
        const auto *text = panel->findChild<QLabel *>(QStringLiteral("QuestionText"));
        notices << (title ? title->text() : QString()) + QStringLiteral(": ")
                + (text ? text->text() : QString());
    }
    return notices;
}

// The folder, and every one under it, as "mode name" lines.
QStringList foldersOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            out << QString::number(info.st_mode & 07777, 8) + u' '
                    + QDir(root).relativeFilePath(path);
    }
    out.sort();
    return out;
}

bool loadIn(TMDIChild *page, const QString &address)
{
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    page->navigate(address);
    return done.wait(engineTimeout);
}

QString bodyOf(TMDIChild *page)
{
    return evaluate(page, QStringLiteral("document.body.innerText")).toString();
}

const QString servedText = QStringLiteral("Страница с сервера");

// ---------------------------------------------------------------------------------------
// Child: the program with page windows of its own, as a user starts it.
//
// The request: "data" and "cache", the user's data and cache folders (left as given to
// the child when absent); "url", the page the first window loads, else a page of the
// child's own server; "windows", how many page windows it opens (1 if absent); "store",
// what the page then keeps in its site storage; "die", to end killed once the page shows.
//
// The report: "shown", what the page shows; "stored", what the site storage held before;
// "notices", per window, what it says of the profile; "languages", navigator.languages.
const ChildRole browseRole("browse", [](const QJsonObject &request) {
    for (const auto &[key, variable] :
         { std::pair { "data", "XDG_DATA_HOME" }, std::pair { "cache", "XDG_CACHE_HOME" } }) {
        if (request.contains(QLatin1String(key)))
            qputenv(variable, QFile::encodeName(request[QLatin1String(key)].toString()));
    }
    Application app(childArgc(), childArgv());
    WebServer own;
    own.route("page",
              [](const Request &) { return Reply::html("<p>" + servedText.toUtf8() + "</p>"); });
    const QString url = request.contains(QLatin1String("url"))
        ? request[QLatin1String("url")].toString()
        : own.url(QStringLiteral("page"));

    QJsonObject report;
    kelvane::Browser browser;
    std::vector<std::unique_ptr<TMDIChild>> windows;
    PageContext context;
    const int count = qMax(1, request[QLatin1String("windows")].toInt());
    for (int i = 0; i < count; ++i) {
        windows.push_back(std::make_unique<TMDIChild>(context));
        windows.back()->show();
    }
    TMDIChild *first = windows.front().get();
    if (!loadIn(first, url))
        return QJsonObject { { "error", "the page never loaded" } };
    QWebEnginePage *page = first->browser()->view()->page();
    report[QLatin1String("shown")] = bodyOf(first);
    report[QLatin1String("stored")] =
        evaluate(page, QStringLiteral("String(localStorage.getItem('kept'))")).toString();
    if (request.contains(QLatin1String("store")))
        evaluate(page,
                 QStringLiteral("localStorage.setItem('kept', '%1')")
                     .arg(request[QLatin1String("store")].toString()));
    report[QLatin1String("languages")] =
        evaluate(page, QStringLiteral("navigator.languages.join(' ')")).toString();
    QJsonArray notices;
    for (const auto &window : windows)
        notices.append(QJsonArray::fromStringList(profileNotices(window.get())));
    report[QLatin1String("notices")] = notices;
    if (request[QLatin1String("die")].toBool())
        ::raise(SIGKILL);
    return report;
});

// ---------------------------------------------------------------------------------------
// Child: the program started by root without the engine's sandbox switch, used as a user
// would: two page windows opened with Ctrl+N, every key and button of the first pressed, a
// local page typed into it, shown as text. Were the engine started, Chromium would end this child
// with status 1.
//
// The report: "notices", per window, the title and text of what it says of the engine;
// "views", how many web views the windows hold; "fullScreenLeft", whether F11 and Escape
// gave the frame back; "caption", the first window's caption
// once the address was entered; "text", what the text window then shows.
const ChildRole rootRole("root-without-sandbox", [](const QJsonObject &) {
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    Application app(childArgc(), childArgv());
    Program program(QByteArray("homepage=about:blank\r\n"));
    if (!program.start())
        return QJsonObject { { "error", "the frame never became active" } };
    TMainForm &frame = program.frame();
    const QString page = QDir(program.dir()).filePath(QStringLiteral("page.html"));
    if (!writeFile(page, "<p>local page</p>"))
        return QJsonObject { { "error", "cannot write the page" } };

    QJsonObject report;
    QJsonArray notices;
    for (int i = 1; i <= 2; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(&frame),
                        Qt::Key_N, Qt::ControlModifier);
        if (!QTest::qWaitFor([&] { return frame.pageWindows().size() == i; }, 10000))
            return QJsonObject { { "error", "Ctrl+N opened no page window" } };
        QStringList said;
        for (QWidget *panel :
             questionPanels(frame.pageWindows().constLast(), QStringLiteral("engine"))) {
            said << panel->findChild<QLabel *>(QStringLiteral("QuestionTitle"))->text()
                    + QStringLiteral(": ")
                    + panel->findChild<QLabel *>(QStringLiteral("QuestionText"))->text();
        }
        notices.append(QJsonArray::fromStringList(said));
    }
    report[QLatin1String("notices")] = notices;
    report[QLatin1String("views")] = int(frame.findChildren<QWebEngineView *>().size());

    TMDIChild *first = frame.pageWindows().constFirst();
    // Every key and button of the window: none may reach for the engine.
    const QList<QKeyCombination> keys = {
        Qt::Key_F5,
        Qt::CTRL | Qt::Key_F5,
        Qt::ALT | Qt::Key_Left,
        Qt::ALT | Qt::Key_Right,
        Qt::CTRL | Qt::Key_F,
        Qt::Key_F3,
        Qt::SHIFT | Qt::Key_F3,
        Qt::CTRL | Qt::Key_Plus,
        Qt::CTRL | Qt::Key_0,
        Qt::CTRL | Qt::Key_P,
        Qt::Key_F11,
        Qt::Key_Escape,
    };
    QTest::mouseClick(first->browser()->findChild<QWidget *>(QStringLiteral("NoEngine")),
                      Qt::LeftButton);
    for (const QKeyCombination key : keys)
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    for (const char *name :
         { "ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5" })
        first->findChild<QToolButton *>(QString::fromLatin1(name))->click();
    report[QLatin1String("fullScreenLeft")] = !frame.isPageFullScreen();
    QComboBox *box = addressBox(first);
    box->setEditText(page);
    QTest::keyClick(box, Qt::Key_Return);
    // Without the engine, the window has done all it does about the address once what
    // the key queued has run.
    if (!queuedHaveRun())
        return QJsonObject { { "error", "what Enter queued never ran" } };
    report[QLatin1String("caption")] = first->windowTitle();
    first->findChild<QAction *>(QStringLiteral("N1"))->trigger();
    const auto *memo = program.windows()->Form2->findChild<QPlainTextEdit *>();
    report[QLatin1String("text")] =
        program.windows()->Form2->isVisible() ? memo->toPlainText() : QStringLiteral("(hidden)");
    return report;
});

} // namespace

class TestProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptAcrossRuns();
    void copyThatDiedLeavesTheProfile();
    void unusableFolder_data();
    void unusableFolder();
    void twoCopiesAtOnce();
    void russianFirst();
    void rootWithoutSandbox();
};

// What a site leaves, a login cookie and its storage, is there when the program starts
// again; a session cookie is not. The folders it is kept in are the user's alone.
void TestProfile::keptAcrossRuns()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QMutex mutex;
    QList<QByteArray> cookies; // what each request sent
    ServerThread server([&](WebServer &s) {
        s.route("login", [&](const Request &r) {
            const QByteArray cookie = r.headers.value("cookie");
            {
                QMutexLocker lock(&mutex);
                cookies << cookie;
            }
            Reply reply = Reply::html("<p>Cookie: " + cookie + "</p>");
            if (cookie.isEmpty())
                reply.headers += "Set-Cookie: login=yes; Max-Age=86400; Path=/\r\n"
                                 "Set-Cookie: session=1; Path=/\r\n";
            return reply;
        });
    });
    const QJsonObject request {
        { "data", home.filePath(QStringLiteral("data")) },
        { "cache", home.filePath(QStringLiteral("cache")) },
        { "url", server.url(QStringLiteral("login")) },
    };

    QJsonObject first = request;
    first[QLatin1String("store")] = QStringLiteral("первый запуск");
    const ChildRun one = browseRole.run(first);
    KELVANE_VERIFY_CHILD(one);
    QCOMPARE(one.report[QLatin1String("shown")].toString(), QStringLiteral("Cookie:"));
    QCOMPARE(one.report[QLatin1String("stored")].toString(), QStringLiteral("null"));
    QCOMPARE(one.report[QLatin1String("notices")].toArray(), QJsonArray { QJsonArray() });

    const ChildRun two = browseRole.run(request);
    KELVANE_VERIFY_CHILD(two);
    QCOMPARE(two.report[QLatin1String("shown")].toString(), QStringLiteral("Cookie: login=yes"));
    QCOMPARE(two.report[QLatin1String("stored")].toString(), QStringLiteral("первый запуск"));
    QCOMPARE(two.report[QLatin1String("notices")].toArray(), QJsonArray { QJsonArray() });
    {
        QMutexLocker lock(&mutex);
        QCOMPARE(cookies, QList<QByteArray>({ QByteArray(), QByteArray("login=yes") }));
    }

    // Under the user's folders, made for the user alone; nothing beside the program.
    const QString profile = QStringLiteral("Kelvane/QtWebEngine/profile");
    const QStringList data = foldersOf(home.filePath(QStringLiteral("data")));
    for (const QString &folder :
         { QStringLiteral("Kelvane"), QStringLiteral("Kelvane/QtWebEngine"), profile })
        QVERIFY2(data.contains(QStringLiteral("700 ") + folder), qPrintable(data.join(u'\n')));
    QVERIFY(QFileInfo(home.filePath(QStringLiteral("data/") + profile + "/Cookies")).isFile());
    QVERIFY2(foldersOf(home.filePath(QStringLiteral("cache")))
                 .contains(QStringLiteral("700 ") + profile),
             qPrintable(foldersOf(home.filePath(QStringLiteral("cache"))).join(u'\n')));
    QVERIFY(QFileInfo(home.filePath(QStringLiteral("cache/") + profile + "/Cache")).isDir());
    QCOMPARE(QDir(home.filePath(QStringLiteral("data")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList { QStringLiteral("Kelvane") });
    QCOMPARE(entriesOf(QCoreApplication::applicationDirPath()),
             QStringList { QFileInfo(QCoreApplication::applicationFilePath()).fileName() });
}

// A copy of the program that was killed leaves its profile to the next one.
void TestProfile::copyThatDiedLeavesTheProfile()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QJsonObject request { { "data", home.filePath(QStringLiteral("data")) },
                          { "cache", home.filePath(QStringLiteral("cache")) } };
    QJsonObject dying = request;
    dying[QLatin1String("die")] = true;
    const ChildRun died = browseRole.run(dying);
    QVERIFY2(died.failure.contains(QLatin1String("crashed")), qPrintable(died.failure));
    const QString lock =
        home.filePath(QStringLiteral("data/Kelvane/QtWebEngine/profile/kelvane.lock"));
    QVERIFY(QFileInfo::exists(lock));

    const ChildRun next = browseRole.run(request);
    KELVANE_VERIFY_CHILD(next);
    QCOMPARE(next.report[QLatin1String("shown")].toString(), servedText);
    QCOMPARE(next.report[QLatin1String("notices")].toArray(), QJsonArray { QJsonArray() });
}

void TestProfile::unusableFolder_data()
{
    QTest::addColumn<bool>("readOnly"); // a folder the user may not write; else a file in the way
    QTest::newRow("a file in the way") << false;
    QTest::newRow("a folder the user may not write") << true;
}

// Where the profile's folder cannot be made or written, the program still starts and
// shows pages; the first page window says, once, that this run will be forgotten.
void TestProfile::unusableFolder()
{
    QFETCH(bool, readOnly);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0755) == 0);
    const QString blocked = home.filePath(QStringLiteral("blocked"));
    if (readOnly)
        QVERIFY(QDir().mkdir(blocked)
                && ::chmod(QFile::encodeName(blocked).constData(), 0555) == 0);
    else
        QVERIFY(writeFile(blocked, "not a folder"));
    const QString data = readOnly ? blocked + QStringLiteral("/data") : blocked;
    // "nobody", for whom a folder of root's is what 0555 is for anyone else, runs from a
    // copy of this test it can reach.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    QVERIFY(::chmod(QFile::encodeName(program.path()).constData(), 0755) == 0);
    // Under a display the engine draws through Mesa, which keeps shaders in the user's cache
    // folder: that is none of the program's writing.
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    const auto mesa = qScopeGuard([] { qunsetenv("MESA_SHADER_CACHE_DISABLE"); });
    const ChildRun run = browseRole.run(
        { { "data", data }, { "cache", home.filePath(QStringLiteral("cache")) }, { "windows", 2 } },
        readOnly ? ChildUser::Nobody : ChildUser::Same, program.path());
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report[QLatin1String("shown")].toString(), servedText);
    const QJsonArray notices = run.report[QLatin1String("notices")].toArray();
    QCOMPARE(notices.size(), 2);
    const QStringList first = stringsOf(notices[0]);
    QCOMPARE(first.size(), 1);
    const QString folder = data + QStringLiteral("/Kelvane/QtWebEngine/profile");
    QCOMPARE(first[0],
             QStringLiteral("Профиль не сохраняется: Папку профиля ") + folder
                 + QStringLiteral(" нельзя создать или записать. Входы на сайты и данные "
                                  "сайтов будут забыты, когда программа завершится."));
    QCOMPARE(stringsOf(notices[1]), QStringList());
    // Nothing was written in the way, nor anywhere else.
    if (readOnly)
        QCOMPARE(entriesOf(blocked), QStringList());
    else
        QCOMPARE(readFile(blocked), QByteArray("not a folder"));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("cache"))));
}

// A second copy of the program running beside the first shows its pages too, off the
// record, and says so; the first keeps its profile and its cookies.
void TestProfile::twoCopiesAtOnce()
{
    WebServer server;
    QList<QByteArray> cookies;
    server.route("login", [&](const Request &r) {
        cookies << r.headers.value("cookie");
        Reply reply = Reply::html("<p>Вход</p>");
        reply.headers += "Set-Cookie: login=first; Max-Age=86400; Path=/\r\n";
        return reply;
    });
    Browser browser;
    PageContext context;
    auto page = std::make_unique<TMDIChild>(context);
    page->show();
    QVERIFY(loadIn(page.get(), server.url(QStringLiteral("login"))));
    QVERIFY(!browserProfile()->isOffTheRecord());
    QCOMPARE(profileNotices(page.get()), QStringList());

    // The child has the same user folders as this test.
    const ChildRun second = browseRole.run({ { "windows", 2 } });
    KELVANE_VERIFY_CHILD(second);
    QCOMPARE(second.report[QLatin1String("shown")].toString(), servedText);
    const QJsonArray notices = second.report[QLatin1String("notices")].toArray();
    QCOMPARE(notices.size(), 2);
    QCOMPARE(stringsOf(notices[0]),
             QStringList { QStringLiteral(
                 "Профиль не сохраняется: Профиль уже занят другой запущенной копией "
                 "программы. Входы на сайты и данные сайтов будут забыты, когда программа "
                 "завершится.") });
    QCOMPARE(stringsOf(notices[1]), QStringList());

    QVERIFY(loadIn(page.get(), server.url(QStringLiteral("login"))));
    QCOMPARE(cookies, QList<QByteArray>({ QByteArray(), QByteArray("login=first") }));
}

// The sites are told the user reads Russian first, in the header as in the page.
void TestProfile::russianFirst()
{
    WebServer server;
    QByteArray language;
    server.route("page", [&](const Request &r) {
        language = r.headers.value("accept-language");
        return Reply::html("<p>Язык</p>");
    });
    Browser browser;
    PageContext context;
    auto page = std::make_unique<TMDIChild>(context);
    page->show();
    QVERIFY(loadIn(page.get(), server.url(QStringLiteral("page"))));
    QCOMPARE(language, QByteArray("ru-RU,ru;q=0.9,en;q=0.8"));
    QCOMPARE(
        evaluate(page->browser()->view()->page(), QStringLiteral("navigator.languages.join(' ')"))
            .toString(),
        QStringLiteral("ru-RU ru en"));
}

// Started by root without the sandbox switch, the program says why pages stay empty, once,
// and goes on: no engine is started, the text window and the windows work.
void TestProfile::rootWithoutSandbox()
{
    if (::geteuid() != 0)
        QSKIP("only root's engine refuses to start with its sandbox on");
    const ChildRun run = rootRole.run();
    KELVANE_VERIFY_CHILD(run);
    const QJsonArray notices = run.report[QLatin1String("notices")].toArray();
    QCOMPARE(notices.size(), 2);
    QCOMPARE(
        stringsOf(notices[0]),
        QStringList({ chromiumRefusalTitle() + QStringLiteral(": ") + chromiumRefusalText() }));
    QVERIFY(chromiumRefusalText().contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")));
    QCOMPARE(stringsOf(notices[1]), QStringList());
    QCOMPARE(run.report[QLatin1String("views")].toInt(), 0);
    QVERIFY(run.report[QLatin1String("fullScreenLeft")].toBool());
    QCOMPARE(run.report[QLatin1String("caption")].toString(), QStringLiteral("Kelvane 1"));
    QCOMPARE(run.report[QLatin1String("text")].toString(), QStringLiteral("<p>local page</p>"));
}

KELVANE_PROGRAM_TEST_MAIN(TestProfile)
#include "tst_profile.moc"
