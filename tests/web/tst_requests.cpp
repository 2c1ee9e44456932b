/*
 * Drives the running program as a user would, by typed addresses, clicks and keys, against small
 * web servers inside the test, and checks how page windows treat what pages request: new windows,
 * other programs, doubtful certificates, permissions, full screen and a dead renderer. A test sets
 * up routes on a server, opens a page window in the program's frame, loads an address and then
 * polls for a question panel, since the engine answers in its own time. It reads the panel,
 * presses one of its buttons and looks at three places for the effect: the window, the page's own
 * script variables and the server's request counts. Program and servers are made afresh for each
 * test row, and the program is taken down before the servers its pages talk to.
 */
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/asks/pagequestions.h"
#include "page/window/pagewindow.h"

#include "support/files.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/questions.h"
#include "support/webserver.h"
#include "support/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>
#include <list>
#include <memory>
#include <optional>

#include <signal.h>

using namespace kelvane;
using namespace kelvane::test;

namespace {

// The title a page window has while it shows an address: x becomes Kelvane 'x'. It carries the
// address and not the document's title, so a test that needs proof of a loaded document also looks
// at the view's title.
QString caption(const QString &address)
{
    return QLatin1String("Kelvane '") + address + QLatin1Char('\'');
}

// The questions of one kind a page window shows now.
QList<QWidget *> panels(TMDIChild *page, const QString &kind)
{
    // The list is a snapshot. Tests that wait call this again on each poll instead of keeping the
    // list, because an answered question takes its panel away.
    return questionPanels(page->questions(), kind);
}

// All a panel says: its title, the site and the text, a line each.
QString textOf(QWidget *panel)
{
    // A label that is missing or hidden adds no line, so a panel without a site gives its title
    // and text alone. isHidden() looks at the label's own state, not at whether the window around
    // it is on the screen.
    QStringList lines;
    for (const char *name : { "QuestionTitle", "QuestionSite", "QuestionText" }) {
        auto *label = panel->findChild<QLabel *>(QString::fromLatin1(name));
        if (label && !label->isHidden())
            lines << label->text();
    }
    return lines.join(QLatin1Char('\n'));
}

// The site a panel names, under its title.
QString namedSite(QWidget *panel)
{
    auto *label = panel->findChild<QLabel *>(QStringLiteral("QuestionSite"));
    return label && !label->isHidden() ? label->text() : QStringLiteral("(no site)");
}

// The texts come in the order the buttons were added to the panel, searched at any depth.
// certificateErrorsExplain() compares the whole list, so both the order and the number of buttons
// count there.
QStringList buttonsOf(QWidget *panel)
{
    QStringList texts;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        texts << button->text();
    return texts;
}

// Returns whether the panel has such a button, not whether the click did anything. Tests wrap it
// in QVERIFY so that a renamed button fails at once, instead of as a timeout further on.
bool press(QWidget *panel, const QString &text)
{
    QPushButton *button = questionButton(panel, text);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    return button;
}

// A button filling the top of the page, that runs script when clicked.
QByteArray buttonPage(const QByteArray &title, const QByteArray &script)
{
    // The script lands inside an onclick attribute in double quotes, so it may hold single quotes
    // but no double ones. result starts as an empty string, which lets a test tell "not answered
    // yet" from an answer.
    return "<!DOCTYPE html><title>" + title
        + "</title><script>window.result = '';</script>"
          "<button id=\"go\" style=\"width: 300px; height: 100px\" onclick=\""
        + script + "\">Go</button>";
}

// Takes what the desktop would be handed for a scheme, instead of the desktop.
class Desktop : public QObject
{
    Q_OBJECT

public:
    // QDesktopServices calls the handler by its name through the meta-object system, so open() has
    // to stay a slot taking one QUrl. Renaming it would break the link without a compile error.
    explicit Desktop(const QString &scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handler is registered for the whole process. Left in place, it would point at a
    // destroyed object when a later row opens an address of the same scheme.
    ~Desktop() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    // What was handed over, in order and with repeats, so that comparing the whole list also
    // catches an address opened twice.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }

private:
    QString m_scheme;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a _data partner runs
// once for each row of that partner's table, and init() and cleanup() surround each such run, so
// no row sees the windows, answers or counts of another.
class TestRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowsWithoutClickAreBlocked();
    void clickedWindowsOpen_data();
    void clickedWindowsOpen();
    void writtenWindowsOpen_data();
    void writtenWindowsOpen();
    void otherProgramAsksFirst_data();
    void otherProgramAsksFirst();
    void certificateErrorsExplain_data();
    void certificateErrorsExplain();
    void certificateRefusedStaysBack();
    void permissionsAreAskedAndRemembered_data();
    void permissionsAreAskedAndRemembered();
    void answerReachesEveryWindow();
    void closingTheWindowRefuses();
    void permissionQuestionsTakeTurns();
    void leavingTheDocumentWithdrawsItsQuestions_data();
    void leavingTheDocumentWithdrawsItsQuestions();
    void devicePermissionsAreAsked_data();
    void devicePermissionsAreAsked();
    void lookAlikeSiteIsNamedInAscii();
    void fullScreenFromClick_data();
    void fullScreenFromClick();
    void fullScreenShowsTheWayOut();
    void crashedPageSaysSo_data();
    void crashedPageSaysSo();

private:
    TMainForm &frame() { return m_program->frame(); }
    // A server for each use, gone with it, so that its routes and counts are the use's
    // own. What the program remembers (permissions by site) goes with each use's frame.
    WebServer &newServer(const TestCertificate *certificate = nullptr);

    // Reset before m_servers in cleanup() and cleanupTestCase(), so the pages are gone before the
    // servers they may still have connections to.
    std::unique_ptr<Program> m_program;
    // Owns the servers through pointers, so the references newServer() hands out stay good while a
    // test adds further servers. They end when the list is cleared.
    std::list<std::unique_ptr<WebServer>> m_servers;
    QTemporaryDir m_desktop;
    // The two variables as they were before initTestCase() replaced them, for cleanupTestCase() to
    // put back.
    QByteArray m_configHome;
    QByteArray m_dataHome;
};

// The server belongs to m_servers and lives until cleanup(), so a test may keep the reference to
// its end but must not delete it. Without a certificate the pointer is null.
WebServer &TestRequests::newServer(const TestCertificate *certificate)
{
    m_servers.push_back(std::make_unique<WebServer>(certificate));
    return *m_servers.back();
}

void TestRequests::initTestCase()
{
    // A desktop of the test's own, whose mail program has a Russian name, in place of
    // the user's choice of programs.
    QVERIFY(m_desktop.isValid());
    // Two directories under the temporary one play the user's configuration and data homes. The
    // lookup of desktop entries expects an "applications" directory below the data home, hence the
    // deeper second path.
    const QDir desktop(m_desktop.path());
    QVERIFY(desktop.mkpath(QStringLiteral("config")));
    QVERIFY(desktop.mkpath(QStringLiteral("data/applications")));
    // Makes the test's own entry the default for mailto links. The name given here has to match
    // the file name of the desktop entry written next.
    QVERIFY(writeFile(desktop.filePath(QStringLiteral("config/mimeapps.list")),
                      "[Default Applications]\n"
                      "x-scheme-handler/mailto=kelvane-test-mail.desktop;\n"));
    // The Russian name is the one otherProgramAsksFirst_data() expects in the question; the plain
    // name would show that the translation was passed over. The command is "true", which ignores
    // its argument and does nothing, should it ever be started.
    QVERIFY(
        writeFile(desktop.filePath(QStringLiteral("data/applications/kelvane-test-mail.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Test Mail\n"
                  "Name[ru]=Почта для проверки\nExec=true %u\n"
                  "MimeType=x-scheme-handler/mailto;\n"));
    // A desktop in no language of its own: program names come in the program's Russian.
    QLocale::setDefault(QLocale::c());
    // Saved before the variables are overwritten. qgetenv() gives an empty array both for an unset
    // variable and for an empty one.
    m_configHome = qgetenv("XDG_CONFIG_HOME");
    m_dataHome = qgetenv("XDG_DATA_HOME");
    // Environment variables hold bytes, so the paths are put in the encoding the system uses for
    // file names. Both are set before init() starts the first program.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("data"))));
}

void TestRequests::cleanupTestCase()
{
    // cleanup() has already done this after the last row. Repeating it is harmless, since
    // resetting an empty pointer and clearing an empty list do nothing.
    m_program.reset();
    m_servers.clear();
    for (const auto &[name, value] : { std::pair { "XDG_CONFIG_HOME", m_configHome },
                                       std::pair { "XDG_DATA_HOME", m_dataHome } }) {
        // An empty value is taken as "was not set". For these two variables the difference does
        // not matter: the XDG rules treat empty like unset and fall back to the default
        // directories.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

// When a check fails here, Qt Test does not run the test function for that row, so the tests can
// count on a started program and on frame().
void TestRequests::init()
{
    m_program = std::make_unique<Program>(QByteArray());
    QVERIFY(m_program->start());
}

void TestRequests::cleanup()
{
    // The order matters: the windows go first, while the servers they were loading from still
    // exist.
    m_program.reset();
    m_servers.clear();
}

// The script opens its windows while the page loads, with no click behind it, so the engine does
// not count them as wanted by the user. The test expects one notice for the 50 attempts, and then
// that its button opens just the first address.
void TestRequests::windowsWithoutClickAreBlocked()
{
    // Both routes are on one server, so the script's relative "/target?" addresses lead back to
    // it. The number after the question mark tells the attempts apart, while the count is kept for
    // "target" as a whole.
    WebServer &server = newServer();
    server.route("flood", [](const Request &) {
        return Reply::html("<title>Flood</title><p>Flood</p><script>"
                           "for (let i = 0; i < 50; i++) window.open('/target?' + i);</script>");
    });
    server.route("target", [](const Request &) { return Reply::html("<title>Target</title>"); });
    TMDIChild *page = newPage(frame());
    const QString flood = server.url(QStringLiteral("flood"));
    QVERIFY(typeAddress(page, flood, engineTimeout));

    // One notice, counting them all; no window opened, not even in the background.
    QTRY_VERIFY_WITH_TIMEOUT(panels(page, QStringLiteral("popup")).size() == 1
                                 && textOf(panels(page, QStringLiteral("popup")).constFirst())
                                        .contains(QLatin1String(": 50.")),
                             engineTimeout);
    QWidget *notice = panels(page, QStringLiteral("popup")).constFirst();
    // The loop starts at 0, so this is the address of the first blocked window, the one the notice
    // has to name out of the 50.
    const QString target = server.url(QStringLiteral("target?0"));
    QVERIFY2(textOf(notice).contains(target), qPrintable(textOf(notice)));
    // One is the page itself. A window opened behind it would show here, and one that was loaded
    // without being shown would appear in the server's count below.
    QCOMPARE(frame().pageWindowCount(), 1);
    QCOMPARE(server.count("target"), 0);
    QCOMPARE(page->windowTitle(), caption(flood));

    QVERIFY(press(notice, QStringLiteral("Открыть")));
    // The count goes from 1 to 2 and not to 51: the button opens the one address the notice names.
    // The request count of 1 below confirms it from the server's side.
    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
    // The tests take the last window of the list as the newest. The comparison that follows makes
    // sure that a new one really was added at the end.
    TMDIChild *opened = frame().pageWindows().last();
    QVERIFY(opened != page);
    QTRY_COMPARE_WITH_TIMEOUT(opened->windowTitle(), caption(target), engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("target"), 1, engineTimeout);
    // Pressing the button also settles the notice. The caption below shows that the first window
    // was not led away to the target itself.
    QVERIFY(panels(page, QStringLiteral("popup")).isEmpty());
    QCOMPARE(page->windowTitle(), caption(flood));
}

// Two ways for a click to open a window: the engine follows a link by itself, or a script calls
// window.open() while the click is being handled. The link is made a block 100 pixels high so that
// the click has an easy target.
void TestRequests::clickedWindowsOpen_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("link to a new window")
        << QByteArray("<a id=\"go\" href=\"/target\" target=\"_blank\" "
                      "style=\"display: block; height: 100px\">Go</a>");
    QTest::newRow("script run by a click") << buttonPage("Click", "window.open('/target')");
}

// The counterpart of windowsWithoutClickAreBlocked(): the same target address, but with a real
// click behind it, has to open at once and leave no notice.
void TestRequests::clickedWindowsOpen()
{
    QFETCH(QByteArray, body);
    WebServer &server = newServer();
    server.route("start", [body](const Request &) { return Reply::html(body); });
    server.route("target", [](const Request &) { return Reply::html("<title>Target</title>"); });
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, server.url(QStringLiteral("start")), engineTimeout));

    clickElement(page->browser()->view(), QStringLiteral("go"));
    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
    TMDIChild *opened = frame().pageWindows().last();
    // The caption proves the address only. The title checked after it comes from the document and
    // shows that the page itself arrived in the new window.
    QTRY_COMPARE_WITH_TIMEOUT(opened->windowTitle(), caption(server.url(QStringLiteral("target"))),
                              engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(opened->browser()->view()->title(), QStringLiteral("Target"),
                              engineTimeout);
    QVERIFY(panels(page, QStringLiteral("popup")).isEmpty());
}

// Each row is a page whose click opens a window without an address and writes the content into it
// by script. The rows differ in what is written, in whether the image has a server to come from,
// and in how the window is opened.
void TestRequests::writtenWindowsOpen_data()
{
    // The start page; IMAGE stands for an image's address, on a second server or where
    // none listens.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("secondServer");
    // What the new window must show.
    QTest::addColumn<QString>("shown");
    // The inner texts use single quotes because buttonPage() puts the script in double ones. For
    // the same reason the IMAGE address stands unquoted in its tag.
    const QByteArray both = "w = window.open(''); "
                            "w.document.write('<input type=password><img src=IMAGE>')";
    const QByteArray password = "window.open('').document.write('<input type=password>')";
    const QByteArray image = "window.open('').document.write('<img src=IMAGE>')";
    const QByteArray closed = "w = window.open(''); w.document.open(); "
                              "w.document.write('<p>Written</p>'); w.document.close()";
    const QByteArray blank = "window.open('about:blank').document.write('<p>Written</p>')";
    QTest::newRow("password field and image, no server")
        << buttonPage("Start", both) << false << "input[type=password] + img";
    QTest::newRow("password field and image, second server")
        << buttonPage("Start", both) << true << "input[type=password] + img";
    // The password field and the image also get a row each, so that a failure of the combined rows
    // can be traced to one of them.
    QTest::newRow("password field alone")
        << buttonPage("Start", password) << false << "input[type=password]";
    QTest::newRow("image alone") << buttonPage("Start", image) << true << "img";
    QTest::newRow("opened, written and closed") << buttonPage("Start", closed) << false << "p";
    QTest::newRow("about:blank") << buttonPage("Start", blank) << false << "p";
    // The link opens the window; its script finds it by name once the click is done.
    QTest::newRow("link to a named window")
        << QByteArray("<!DOCTYPE html><title>Start</title>"
                      "<a id=\"go\" href=\"about:blank\" target=\"written\" "
                      "style=\"display: block; height: 100px\" onclick=\"setTimeout(() => "
                      "window.open('', 'written').document.write('<p>Written</p>'))\">Go</a>")
        << false << "p";
}

// After the click the test looks at the written window from several sides: it exists, holds the
// expected element and gets drawn. Then it checks that the program as a whole still works, by
// questioning the first page and loading a third window.
void TestRequests::writtenWindowsOpen()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, secondServer);
    QFETCH(QString, shown);
    WebServer &server = newServer();
    WebServer *images = nullptr;
    QString image;
    if (secondServer) {
        // A second server has its own port and so another origin than the page. Its 404 gives no
        // picture, but the request is counted, which is all the check further down needs.
        images = &newServer();
        images->route("x", [](const Request &) { return Reply::empty("404 Not Found"); });
        image = images->url(QStringLiteral("x"));
    } else {
        // A port that was listening a moment ago, and is closed now.
        image = WebServer().url(QStringLiteral("x"));
    }
    // Has to come before the route below, which captures its own copy of body. In rows that write
    // no image there is nothing to replace, and body stays as it is.
    body.replace("IMAGE", image.toLatin1());
    server.route("start", [body](const Request &) { return Reply::html(body); });
    server.route("after", [](const Request &) { return Reply::html("<title>After</title>"); });
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, server.url(QStringLiteral("start")), engineTimeout));

    clickElement(page->browser()->view(), QStringLiteral("go"));
    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
    // A QPointer, because the window might go away while the test is still waiting on it. It then
    // turns null, and the check fails instead of touching a destroyed window.
    QPointer<TMDIChild> opened = frame().pageWindows().last();
    QVERIFY(opened != page);
    // For the row with "input[type=password] + img" the script asks whether an image directly
    // follows a password field, so both must be there and in the order they were written.
    const QString find = QStringLiteral("document.querySelector('%1') !== null").arg(shown);
    // The window is tested before it is evaluated on each round, because the wait runs the event
    // loop and the window could close in between.
    QVERIFY2(waitFor([&] { return opened && evaluate(opened, find).toBool(); }), qPrintable(shown));
    QVERIFY(drawnOnce(opened->browser()->page()));
    if (images)
        QTRY_VERIFY_WITH_TIMEOUT(images->count("x") > 0, engineTimeout);

    // The program goes on: both windows answer, and another one loads a page.
    QCOMPARE(evaluate(page, QStringLiteral("document.title")).toString(), QStringLiteral("Start"));
    TMDIChild *other = newPage(frame());
    QVERIFY(typeAddress(other, server.url(QStringLiteral("after")), engineTimeout));
    QCOMPARE(other->browser()->view()->title(), QStringLiteral("After"));
    QVERIFY(opened);
    // Three windows: the start page, the written one and the one just loaded. The last check shows
    // that loading the third left the written document as it was.
    QCOMPARE(frame().pageWindowCount(), 3);
    QVERIFY(evaluate(opened, find).toBool());
}

// The first row depends on the desktop entry set up in initTestCase() and expects its Russian
// name. The second uses a scheme with no program behind it, so the question has to fall back to
// general words.
void TestRequests::otherProgramAsksFirst_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("program");
    QTest::newRow("mail, a program named") << "mailto:someone@example.org"
                                           << "программе «Почта для проверки»";
    QTest::newRow("a scheme no program takes") << "kelvane-nowhere:something"
                                               << "другой программе";
}

void TestRequests::otherProgramAsksFirst()
{
    QFETCH(QString, link);
    QFETCH(QString, program);
    const QString scheme = QUrl(link).scheme();
    // Set up before the page is loaded, so that an address handed over without a question would
    // land in the list and be caught by the check that it is empty.
    Desktop desktop(scheme);
    WebServer &server = newServer();
    server.route("links", [link](const Request &) {
        return Reply::html("<title>Links</title><a id=\"link\" href=\"" + link.toUtf8()
                           + "\" style=\"display: block; height: 100px\">Write</a>");
    });
    TMDIChild *page = newPage(frame());
    const QString address = server.url(QStringLiteral("links"));
    QVERIFY(typeAddress(page, address, engineTimeout));

    // Cancelled: nothing reaches the desktop, and the window stays where it was.
    clickElement(page->browser()->view(), QStringLiteral("link"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("other program")).size(), 1,
                              engineTimeout);
    QWidget *question = panels(page, QStringLiteral("other program")).constFirst();
    const QString text = textOf(question);
    // The question has to name three things: the scheme, the program that would get the address
    // and the full address itself.
    QVERIFY2(text.contains(scheme + QLatin1Char(':')) && text.contains(program)
                 && text.contains(link),
             qPrintable(text));
    QVERIFY(press(question, QStringLiteral("Отмена")));
    // Checked without waiting: the panel has to be gone by the time the click returns.
    QVERIFY(panels(page, QStringLiteral("other program")).isEmpty());

    // Asked again, which proves the first answer has long been acted on.
    clickElement(page->browser()->view(), QStringLiteral("link"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("other program")).size(), 1,
                              engineTimeout);
    QVERIFY(desktop.opened.isEmpty());
    QCOMPARE(page->windowTitle(), caption(address));
    QCOMPARE(addressBox(page)->currentText(), address);

    QVERIFY(press(panels(page, QStringLiteral("other program")).constFirst(),
                  QStringLiteral("Открыть")));
    // Exactly one entry. Had the cancelled request been carried out late, the list would hold two.
    // The check does not wait, so the hand-over has to happen while the button's click is handled.
    QCOMPARE(desktop.opened, QList<QUrl> { QUrl(link) });
    QCOMPARE(page->windowTitle(), caption(address));
}

void TestRequests::certificateErrorsExplain_data()
{
    QTest::addColumn<TestCertificate::Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("self-signed") << TestCertificate::Kind::SelfSigned
                                 << "Сертификат самозаверенный";
    QTest::newRow("expired") << TestCertificate::Kind::Expired << "Срок действия сертификата истёк";
    QTest::newRow("wrong host") << TestCertificate::Kind::WrongHost
                                << "Сертификат выдан для другого адреса (wrong.test), а не для "
                                   "127.0.0.1";
}

void TestRequests::certificateErrorsExplain()
{
    QFETCH(TestCertificate::Kind, kind);
    QFETCH(QString, reason);
    const TestCertificate certificate(kind);
    QVERIFY(certificate.isValid());
    WebServer &server = newServer(&certificate);
    server.route("secret", [](const Request &) { return Reply::html("<title>Секрет</title>"); });
    TMDIChild *page = newPage(frame());
    const QString secret = server.url(QStringLiteral("secret"));
    // Entered by hand and without waiting for the load to end, because the load stops at the
    // question and goes on only once it is answered.
    addressBox(page)->setEditText(secret);
    QTest::keyClick(addressBox(page), Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("certificate")).size(), 1, engineTimeout);
    QWidget *question = panels(page, QStringLiteral("certificate")).constFirst();
    QVERIFY2(textOf(question).contains(reason), qPrintable(textOf(question)));
    // The whole list is compared: the way back comes first, and the way on says in its own text
    // that it is not safe.
    QCOMPARE(buttonsOf(question), QStringList({ "Назад", "Всё равно открыть (небезопасно)" }));
    // The engine waits on the answer: the server has not even been asked for the page.
    QCOMPARE(server.count("secret"), 0);
    QVERIFY(page->browser()->view()->title() != QStringLiteral("Секрет"));

    QVERIFY(press(question, QStringLiteral("Всё равно открыть (небезопасно)")));
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->view()->title(), QStringLiteral("Секрет"),
                              engineTimeout);
    // One request, made after the answer. The 0 before the press and the 1 here together show that
    // the page was fetched just once, and not before the user agreed.
    QCOMPARE(server.count("secret"), 1);
    QCOMPARE(page->windowTitle(), caption(secret));
}

// Starts from a page that loads normally, so that there is something to go back to. Refusing is
// tried twice, and then the window is closed with the question still open.
void TestRequests::certificateRefusedStaysBack()
{
    WebServer &plain = newServer();
    plain.route("before", [](const Request &) { return Reply::html("<title>Before</title>"); });
    const TestCertificate certificate;
    QVERIFY(certificate.isValid());
    WebServer &server = newServer(&certificate);
    server.route("secret", [](const Request &) { return Reply::html("<title>Секрет</title>"); });
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, plain.url(QStringLiteral("before")), engineTimeout));
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->view()->title(), QStringLiteral("Before"),
                              engineTimeout);

    // The second round starts from the state the first one left. It therefore also proves that
    // going back leaves the window fit for another try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Set up before the key is pressed, to belong to this attempt alone. The wait further down
        // needs a signal that comes after the press, so a load that ended earlier does not satisfy
        // it.
        QSignalSpy ended(page->browser(), &TWebBrowser::DownloadComplete);
        addressBox(page)->setEditText(server.url(QStringLiteral("secret")));
        QTest::keyClick(addressBox(page), Qt::Key_Return);
        // Asked each time: refusing is not remembered.
        QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("certificate")).size(), 1,
                                  engineTimeout);
        QVERIFY(press(panels(page, QStringLiteral("certificate")).constFirst(),
                      QStringLiteral("Назад")));
        QVERIFY(ended.wait(engineTimeout));
        // The page shown before stays, and not the engine's error page after it.
        QCOMPARE(page->browser()->view()->title(), QStringLiteral("Before"));
        // The view's own address is checked as well as its title, because an error page could be
        // put under another address while the title is still the old one.
        QCOMPARE(page->browser()->view()->url(), QUrl(plain.url(QStringLiteral("before"))));
        // And the window names it again.
        QCOMPARE(page->windowTitle(), caption(plain.url(QStringLiteral("before"))));
        QCOMPARE(addressBox(page)->currentText(), plain.url(QStringLiteral("before")));
        QVERIFY(panels(page, QStringLiteral("certificate")).isEmpty());
    }
    // Counted over both attempts: a refused certificate must not let even one request for the page
    // through.
    QCOMPARE(server.count("secret"), 0);

    // Closing the window refuses too, and the window goes.
    addressBox(page)->setEditText(server.url(QStringLiteral("secret")));
    QTest::keyClick(addressBox(page), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("certificate")).size(), 1, engineTimeout);
    // Turns null when the window is destroyed, which may happen some time after close() returns.
    // From here on page must not be used.
    QPointer<TMDIChild> gone(page);
    page->close();
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), engineTimeout);
    QCOMPARE(server.count("secret"), 0);
}

namespace {
// Both functions leave their outcome in result. For a position, error code 1 means the permission
// was refused. Any other error, such as the time running out after 500 ms on a machine that has no
// position to give, comes after permission was granted and so counts as allowed. For
// notifications, whatever is not "granted" counts as denied.
const QByteArray permissionPage =
    "<!DOCTYPE html><title>Permissions</title><script>"
    "window.result = '';"
    "function geolocation() {"
    "  navigator.geolocation.getCurrentPosition(() => result = 'allowed',"
    "    e => result = e.code == 1 ? 'denied' : 'allowed', { timeout: 500 }); }"
    "function notifications() {"
    "  Notification.requestPermission().then(r => result = r == 'granted' ? 'allowed' : 'denied'); "
    "}"
    "</script>";
}

// Two features, each with both answers. The button is the one to press, and result is the word the
// page's script then has to report.
void TestRequests::permissionsAreAskedAndRemembered_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    QTest::newRow("location allowed") << "geolocation()"
                                      << "знать, где вы находитесь"
                                      << "Разрешить"
                                      << "allowed";
    QTest::newRow("location refused") << "geolocation()"
                                      << "знать, где вы находитесь"
                                      << "Запретить"
                                      << "denied";
    QTest::newRow("notifications allowed") << "notifications()"
                                           << "показывать уведомления"
                                           << "Разрешить"
                                           << "allowed";
    QTest::newRow("notifications refused") << "notifications()"
                                           << "показывать уведомления"
                                           << "Запретить"
                                           << "denied";
}

void TestRequests::permissionsAreAskedAndRemembered()
{
    QFETCH(QString, call);
    QFETCH(QString, feature);
    QFETCH(QString, button);
    QFETCH(QString, result);
    WebServer &server = newServer();
    server.route("ask", [](const Request &) { return Reply::html(permissionPage); });
    const QString address = server.url(QStringLiteral("ask"));
    // Cuts the four characters of "/ask" off, so an address ending in :8080/ask becomes the site
    // ending in :8080. The question names the site, not the page.
    const QString site = address.chopped(int(qstrlen("/ask")));
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, address, engineTimeout));

    evaluate(page, call);
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    // Asked again meanwhile: still the one question.
    evaluate(page, call);
    QWidget *question = panels(page, QStringLiteral("permission")).constFirst();
    QVERIFY2(textOf(question).contains(site) && textOf(question).contains(feature),
             qPrintable(textOf(question)));
    QCOMPARE(panels(page, QStringLiteral("permission")).size(), 1);
    // Still empty after two calls, so neither of them was answered behind the open question.
    QCOMPARE(evaluate(page, QStringLiteral("result")).toString(), QString());

    QVERIFY(press(question, button));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("result")).toString(), result,
                              engineTimeout);

    // Asked again, here and in another window of the same site: answered as before,
    // without a question.
    TMDIChild *other = newPage(frame());
    QVERIFY(typeAddress(other, address, engineTimeout));
    // The first window shows that the answer is kept for the page that asked, and the second that
    // it belongs to the site.
    for (TMDIChild *window : { page, other }) {
        // Clearing result first matters in the window that asked before: its old answer would
        // otherwise pass for a new one. No panel may appear after the new answer is in.
        evaluate(window, QStringLiteral("result = ''; ") + call);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(window, QStringLiteral("result")).toString(), result,
                                  engineTimeout);
        QVERIFY(panels(window, QStringLiteral("permission")).isEmpty());
    }
}

// Opens two windows on one site and lets both ask for the same thing before either is answered,
// then answers in one of them.
void TestRequests::answerReachesEveryWindow()
{
    WebServer &server = newServer();
    server.route("ask", [](const Request &) { return Reply::html(permissionPage); });
    const QString address = server.url(QStringLiteral("ask"));
    QList<TMDIChild *> windows;
    for (int i = 0; i < 2; ++i) {
        windows << newPage(frame());
        QVERIFY(typeAddress(windows.last(), address, engineTimeout));
        evaluate(windows.last(), QStringLiteral("notifications()"));
        // Each window has to show a question of its own, although the other one already shows the
        // same question for the same site.
        QTRY_COMPARE_WITH_TIMEOUT(panels(windows.last(), QStringLiteral("permission")).size(), 1,
                                  engineTimeout);
    }

    // One answer for the site: the same question in the other window goes with it.
    QVERIFY(press(panels(windows[1], QStringLiteral("permission")).constFirst(),
                  QStringLiteral("Разрешить")));
    // Covers the window that was clicked and the one that was not. Once a page has its answer, the
    // panel there must be gone without further waiting.
    for (TMDIChild *window : std::as_const(windows)) {
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(window, QStringLiteral("result")).toString(),
                                  QStringLiteral("allowed"), engineTimeout);
        QVERIFY(panels(window, QStringLiteral("permission")).isEmpty());
    }
}

// Closing a window with an open question has to give the engine an answer, or the request would
// stay open. The test watches from a second window of the same site, because the page that asked
// is gone by then.
void TestRequests::closingTheWindowRefuses()
{
    WebServer &server = newServer();
    server.route("ask", [](const Request &) { return Reply::html(permissionPage); });
    const QString address = server.url(QStringLiteral("ask"));
    TMDIChild *watcher = newPage(frame());
    QVERIFY(typeAddress(watcher, address, engineTimeout));
    // The state before: undecided. Without this check, the "denied" expected below could have been
    // there from the start.
    QCOMPARE(evaluate(watcher, QStringLiteral("Notification.permission")).toString(),
             QStringLiteral("default"));

    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, address, engineTimeout));
    evaluate(page, QStringLiteral("notifications()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    QPointer<TMDIChild> gone(page);
    page->close();
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), engineTimeout);

    // The engine keeps the refusal for the site, as the other window's page sees...
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(watcher, QStringLiteral("Notification.permission")).toString(),
        QStringLiteral("denied"), engineTimeout);
    // ...but closing is no answer to remember: the next request is a question again.
    evaluate(watcher, QStringLiteral("notifications()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(watcher, QStringLiteral("permission")).size(), 1,
                              engineTimeout);
}

// A page and two frames of other sites, all asking on their own, each twice: one question
// per site and feature, shown one at a time, the rest counted; each answer goes to every
// request it stands for.
void TestRequests::permissionQuestionsTakeTurns()
{
    // Each server listens on its own port, which gives each frame an origin of its own and so a
    // question of its own.
    QList<WebServer *> frames { &newServer(), &newServer() };
    for (WebServer *server : frames) {
        // The frame asks twice as soon as it loads and reports to the page around it by message.
        // It does not know that page's origin, which is why the message is addressed to '*'.
        server->route("frame", [](const Request &) {
            return Reply::html("<!DOCTYPE html><script>"
                               "for (let i = 0; i < 2; ++i)"
                               "  navigator.geolocation.getCurrentPosition("
                               "    () => parent.postMessage('allowed', '*'),"
                               "    e => parent.postMessage(e.code == 1 ? 'denied' : 'allowed', "
                               "'*'), { timeout: 500 });"
                               "</script>");
        });
    }
    WebServer &server = newServer();
    // A frame of another origin may ask for the position only if the page around it passes the
    // right on through the allow attribute. Without it the engine would refuse and no question
    // would come up.
    const QByteArray frameTags = "<iframe allow=\"geolocation\" src=\""
        + frames[0]->url(QStringLiteral("frame")).toUtf8()
        + "\"></iframe><iframe allow=\"geolocation\" src=\""
        + frames[1]->url(QStringLiteral("frame")).toUtf8() + "\"></iframe>";
    // The page adds two requests for the position and two for notifications, and notes each
    // outcome in results together with what the frames send. The listener is set before the frame
    // tags, so no message can come too early for it.
    server.route("ask", [frameTags](const Request &) {
        return Reply::html(permissionPage
                           + "<script>window.results = [];"
                             "onmessage = e => results.push(e.origin + ' ' + e.data);"
                             "for (let i = 0; i < 2; ++i) {"
                             "  navigator.geolocation.getCurrentPosition("
                             "    () => results.push('location allowed'),"
                             "    e => results.push('location ' + (e.code == 1 ? 'denied' : "
                             "'allowed')), { timeout: 500 });"
                             "  Notification.requestPermission().then(r => results.push("
                             "    'notifications ' + (r == 'granted' ? 'allowed' : 'denied')));"
                             "}</script>"
                           + frameTags);
    });
    // The address without a path ends in a slash, and dropping that one character leaves the bare
    // origin, as the panels and the browser's e.origin write it.
    const QString site = server.url().chopped(1);
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, server.url(QStringLiteral("ask")), engineTimeout));

    // Four questions, one shown.
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    // Eight requests make four questions: position and notifications for the page, and position
    // for each of the two frames. One is on show, so three are counted as waiting.
    QTRY_COMPARE_WITH_TIMEOUT(queuedText(panels(page, QStringLiteral("permission")).constFirst()),
                              QStringLiteral("Ещё вопросов: 3"), engineTimeout);
    // Counted over all kinds this time, so that no other sort of question stands beside it.
    QCOMPARE(questionPanels(page->questions()).size(), 1);
    QStringList asked;
    // Answers the four questions in whatever order they come. The counter runs 3, 2, 1, 0, and
    // with the last question the text about waiting ones has to be empty.
    for (int left = 3; left >= 0; --left) {
        const QList<QWidget *> shown = panels(page, QStringLiteral("permission"));
        // No waiting here: the next question has to take the place of the answered one while the
        // button's click is still being handled.
        QCOMPARE(shown.size(), 1);
        QWidget *question = shown.constFirst();
        QCOMPARE(queuedText(question),
                 left ? QStringLiteral("Ещё вопросов: %1").arg(left) : QString());
        const QString text = textOf(question);
        const bool location = text.contains(QStringLiteral("знать, где вы находитесь"));
        QString from;
        // Finds which of the three sites the panel names. They differ in the port alone, so a site
        // on port 4321 would also be found in the text of one on 43210 if the pattern did not
        // forbid a further digit. The address is escaped because its dots would match any
        // character.
        for (const QString &candidate :
             { site, frames[0]->url().chopped(1), frames[1]->url().chopped(1) }) {
            // Not a port that only starts the same.
            if (text.contains(QRegularExpression(QRegularExpression::escape(candidate)
                                                 + QStringLiteral("(?!\\d)"))))
                from = candidate;
        }
        QVERIFY2(!from.isEmpty(), qPrintable(text));
        asked << from + (location ? QStringLiteral(" location") : QStringLiteral(" notifications"));
        // The page's own site may know where the user is; nothing else is allowed.
        QVERIFY(press(question,
                      from == site && location ? QStringLiteral("Разрешить")
                                               : QStringLiteral("Запретить")));
    }
    QVERIFY(panels(page, QStringLiteral("permission")).isEmpty());
    // The order of the questions depends on how fast the page and the frames load, so both lists
    // are sorted and only their content is compared.
    asked.sort();
    QStringList expected { site + " location", site + " notifications",
                           frames[0]->url().chopped(1) + " location",
                           frames[1]->url().chopped(1) + " location" };
    expected.sort();
    QCOMPARE(asked, expected);

    QStringList results;
    // The list is fetched anew on each poll, inside the condition, and the last one fetched is
    // kept for the comparison. Eight is one result per request, not per question.
    QTRY_VERIFY_WITH_TIMEOUT(
        (results = evaluate(page, QStringLiteral("results")).toStringList()).size() == 8,
        engineTimeout);
    results.sort();
    // Each outcome appears twice because each site asked twice for each feature. The page's own
    // position is the one thing that was allowed; the frames' entries start with the origin their
    // message came from.
    expected = QStringList { "location allowed", "location allowed", "notifications denied",
                             "notifications denied" };
    for (WebServer *server : frames)
        expected << server->url().chopped(1) + " denied" << server->url().chopped(1) + " denied";
    expected.sort();
    QCOMPARE(results, expected);
}

// Two ways for a document to go: another one takes its place, or the same address is loaded again.
void TestRequests::leavingTheDocumentWithdrawsItsQuestions_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("another address typed") << false;
    QTest::newRow("F5") << true;
}

// The page's document going (another address, a reload) takes its open questions with it,
// answered "no" and not remembered; what the site was answered before stays, and another
// window's question of the same site and feature waits on.
void TestRequests::leavingTheDocumentWithdrawsItsQuestions()
{
    QFETCH(bool, reload);
    WebServer &server = newServer();
    server.route("ask", [](const Request &) { return Reply::html(permissionPage); });
    server.route("plain", [](const Request &) { return Reply::html("<title>Plain</title>"); });
    const QString address = server.url(QStringLiteral("ask"));
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, address, engineTimeout));
    // The position is asked for and allowed first. It serves as the remembered answer that has to
    // outlive the document.
    evaluate(page, QStringLiteral("geolocation()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    QVERIFY(press(panels(page, QStringLiteral("permission")).constFirst(),
                  QStringLiteral("Разрешить")));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("result")).toString(),
                              QStringLiteral("allowed"), engineTimeout);

    TMDIChild *other = newPage(frame());
    QVERIFY(typeAddress(other, address, engineTimeout));
    evaluate(other, QStringLiteral("notifications()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(other, QStringLiteral("permission")).size(), 1, engineTimeout);
    // Asks twice, so that two requests wait behind the one panel when the document goes.
    evaluate(page, QStringLiteral("result = ''; notifications(); notifications()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);

    if (reload) {
        // The other window was opened later and is the active one. The click brings this window to
        // the front, and the test waits for that before it presses F5.
        QTest::mouseClick(addressBox(page)->lineEdit(), Qt::LeftButton);
        QTRY_COMPARE(frame().clientArea()->activeSubWindow(), page);
        // Made just before the key press, so that the end of an earlier load is not taken for the
        // end of this one.
        QSignalSpy loaded(page->browser(), &TWebBrowser::DownloadComplete);
        QTest::keyClick(addressBox(page), Qt::Key_F5);
        QVERIFY(loaded.wait(engineTimeout));
    } else {
        QVERIFY(typeAddress(page, server.url(QStringLiteral("plain")), engineTimeout));
    }
    QVERIFY(panels(page, QStringLiteral("permission")).isEmpty());
    // Looks for questions of any kind, since a withdrawn permission must not leave something else
    // standing in its place.
    QVERIFY(questionPanels(page->questions()).isEmpty());
    // The other window still asks, and its page has had no answer.
    QCOMPARE(panels(other, QStringLiteral("permission")).size(), 1);
    QCOMPARE(evaluate(other, QStringLiteral("result")).toString(), QString());

    // Not remembered: asked again; what was remembered is answered as before.
    if (!reload)
        QVERIFY(typeAddress(page, address, engineTimeout));
    // The new document asks for notifications and has to get a panel. If the withdrawal had been
    // kept as a refusal, there would be an answer and no question.
    evaluate(page, QStringLiteral("notifications()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    QVERIFY(textOf(panels(page, QStringLiteral("permission")).constFirst())
                .contains(QStringLiteral("показывать уведомления")));
    // The position is answered from memory while the notification question stays open. That
    // question has not written to result yet, so "allowed" can come from the position alone, and
    // the panel count stays at one.
    evaluate(page, QStringLiteral("geolocation()"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("result")).toString(),
                              QStringLiteral("allowed"), engineTimeout);
    QCOMPARE(questionPanels(page->questions()).size(), 1);

    // The other window's answer is both pages' now.
    QVERIFY(press(panels(other, QStringLiteral("permission")).constFirst(),
                  QStringLiteral("Запретить")));
    // The refusal is given in the other window, yet it settles the same question here as well, so
    // this window's panel has to go without being touched.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(other, QStringLiteral("result")).toString(),
                              QStringLiteral("denied"), engineTimeout);
    QTRY_VERIFY(panels(page, QStringLiteral("permission")).isEmpty());
}

void TestRequests::devicePermissionsAreAsked_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    // The devices are the engine's own stand-ins (see main).
    const QByteArray media = ".then(() => result = 'allowed', e => result = e.name)";
    // The full stop belongs to the expected text. It tells this question from the one for camera
    // and microphone together, where the word for the camera is followed by more.
    QTest::newRow("camera allowed")
        << "navigator.mediaDevices.getUserMedia({ video: true })" + media << "пользоваться камерой."
        << "Разрешить"
        << "allowed";
    QTest::newRow("microphone refused")
        << "navigator.mediaDevices.getUserMedia({ audio: true })" + media
        << "пользоваться микрофоном"
        << "Запретить"
        << "NotAllowedError";
    QTest::newRow("camera and microphone refused")
        << "navigator.mediaDevices.getUserMedia({ audio: true, video: true })" + media
        << "пользоваться камерой и микрофоном"
        << "Запретить"
        << "NotAllowedError";
    QTest::newRow("screen refused")
        << "navigator.mediaDevices.getDisplayMedia({ video: true })" + media
        << "видеть всё, что показывает ваш экран"
        << "Запретить"
        << "NotAllowedError";
    // The page learns of this refusal through an event, and in some engines also through a
    // promise. The event sets result, and the empty catch merely keeps the rejected promise from
    // being reported as an error.
    QTest::newRow("mouse pointer refused")
        << QByteArray("document.onpointerlockerror = () => result = 'denied';"
                      " const lock = document.body.requestPointerLock();"
                      " if (lock) lock.catch(() => {})")
        << "спрятать указатель мыши"
        << "Запретить"
        << "denied";
}

// The requests come from a real click, because capturing the screen and locking the pointer are
// granted by the engine only in answer to something the user did.
void TestRequests::devicePermissionsAreAsked()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, feature);
    QFETCH(QString, button);
    QFETCH(QString, result);
    WebServer &server = newServer();
    server.route("ask",
                 [script](const Request &) { return Reply::html(buttonPage("Devices", script)); });
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, server.url(QStringLiteral("ask")), engineTimeout));

    clickElement(page->browser()->view(), QStringLiteral("go"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    QWidget *question = panels(page, QStringLiteral("permission")).constFirst();
    QVERIFY2(textOf(question).contains(feature), qPrintable(textOf(question)));
    // Nothing may be decided while the question is open. An answer that came before the press
    // would show here.
    QCOMPARE(evaluate(page, QStringLiteral("result")).toString(), QString());
    QVERIFY(press(question, button));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("result")).toString(), result,
                              engineTimeout);
}

// "аррӏе.com" in Cyrillic letters, which pass for "apple.com" (see main).
const QString lookAlike = QStringLiteral("xn--80ak6aa92e.com");

// Where the address box shows a look-alike name in its ASCII form, so do the questions
// about its page: the certificate's and a permission's.
void TestRequests::lookAlikeSiteIsNamedInAscii()
{
    // The server needs a certificate for the first of the two questions. The permission question
    // can be reached only after that one is accepted.
    const TestCertificate certificate;
    QVERIFY(certificate.isValid());
    WebServer &server = newServer(&certificate);
    server.route("ask", [](const Request &) { return Reply::html(permissionPage); });
    // The name leads to the loopback interface by the rule set in main(), and the port is kept, so
    // the request arrives at this test's own server.
    const QString site = QStringLiteral("https://%1:%2").arg(lookAlike).arg(server.port());
    TMDIChild *page = newPage(frame());
    addressBox(page)->setEditText(site + QStringLiteral("/ask"));
    QTest::keyClick(addressBox(page), Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("certificate")).size(), 1, engineTimeout);
    QWidget *question = panels(page, QStringLiteral("certificate")).constFirst();
    // The certificate question names the full address with its path, while the permission question
    // at the end names the site alone. In both, the host has to be in its ASCII form.
    QCOMPARE(namedSite(question), site + QStringLiteral("/ask"));
    // The line breaks are part of the expected text: the sentence about the certificate has to
    // begin a line and end one. The reason below it names the same host once more, without the
    // port.
    QVERIFY2(textOf(question).contains(QStringLiteral("\nСертификат сайта ") + lookAlike
                                       + QStringLiteral(" не прошёл проверку:\n"))
                 && textOf(question).contains(QStringLiteral("а не для ") + lookAlike + u'.'),
             qPrintable(textOf(question)));
    QVERIFY(press(question, QStringLiteral("Всё равно открыть (небезопасно)")));
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->view()->title(), QStringLiteral("Permissions"),
                              engineTimeout);
    // After the load the address box must still show the ASCII form, not the look-alike letters.
    QCOMPARE(addressBox(page)->currentText(), site + QStringLiteral("/ask"));

    evaluate(page, QStringLiteral("notifications()"));
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("permission")).size(), 1, engineTimeout);
    QCOMPARE(namedSite(panels(page, QStringLiteral("permission")).constFirst()), site);
}

// Full screen can be ended from either side, by the user's key or by the page's script. Both have
// to bring the view home in the same way.
void TestRequests::fullScreenFromClick_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape leaves") << true;
    QTest::newRow("the page leaves") << false;
}

void TestRequests::fullScreenFromClick()
{
    QFETCH(bool, escape);
    WebServer &server = newServer();
    server.route("video", [](const Request &) {
        return Reply::html(buttonPage("Video", "document.documentElement.requestFullscreen()"));
    });
    TMDIChild *page = newPage(frame());
    const QString address = server.url(QStringLiteral("video"));
    QVERIFY(typeAddress(page, address, engineTimeout));
    QWebEngineView *view = page->browser()->view();
    // The window that normally holds the view. In full screen the view moves to a window of its
    // own, so comparing view->window() with this one tells where the view is.
    QWidget *home = view->window();
    // Position, size and state from before, to check at the end that the trip to full screen left
    // no trace on the page window.
    const QRect geometry = page->geometry();
    const Qt::WindowStates states = page->windowState();

    clickElement(page->browser()->view(), QStringLiteral("go"));
    // Both halves are needed: the view has to have left its home window, and the window it is in
    // now has to be full screen.
    QTRY_VERIFY_WITH_TIMEOUT(view->window() != home && view->window()->isFullScreen(),
                             engineTimeout);
    // The page learns of the change separately from the widgets, so its own view of it is waited
    // for as well before anything tries to leave.
    QTRY_VERIFY_WITH_TIMEOUT(
        evaluate(page, QStringLiteral("document.fullscreenElement !== null")).toBool(),
        engineTimeout);
    QCOMPARE(view->window()->windowTitle(), caption(address));

    // The key goes to the view's focus proxy, the inner widget that takes the keyboard input, and
    // not to the view itself.
    if (escape)
        QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
    else
        evaluate(page, QStringLiteral("document.exitFullscreen()"));
    QTRY_COMPARE_WITH_TIMEOUT(view->window(), home, engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(
        evaluate(page, QStringLiteral("document.fullscreenElement === null")).toBool(),
        engineTimeout);
    QVERIFY(view->isVisible());
    // The view has to be back under its old parent. Being in the right window alone would not
    // prove that it sits in its former place.
    QCOMPARE(view->parentWidget(), page->browser());
    QCOMPARE(page->geometry(), geometry);
    QCOMPARE(page->windowState(), states);
    QCOMPARE(page->windowTitle(), caption(address));

    // The view went home whole: the page still answers clicks there, and goes again.
    clickElement(page->browser()->view(), QStringLiteral("go"));
    QTRY_VERIFY_WITH_TIMEOUT(view->window() != home && view->window()->isFullScreen(),
                             engineTimeout);
    QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(view->window(), home, engineTimeout);
}

namespace {

// The label that tells how to leave full screen, if one is shown now.
QWidget *shownFullScreenHint()
{
    // Searches the widgets of the whole application, because the hint belongs to the full screen
    // window and not to the page window. A hint that exists but is hidden, itself or by a parent,
    // does not count.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("FullScreenHint") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// A page full screen may draw what it likes, an address bar too: every entry shows, over
// the page, how to leave, for a few seconds, and the page keeps the keys meanwhile.
void TestRequests::fullScreenShowsTheWayOut()
{
    WebServer &server = newServer();
    // The page writes down each key it receives, which lets the test prove that the hint does not
    // take the keyboard.
    server.route("video", [](const Request &) {
        return Reply::html("<!DOCTYPE html><title>Video</title>"
                           "<script>window.keys = '';"
                           " document.onkeydown = e => keys += e.key;</script>"
                           "<button id=\"go\" style=\"width: 300px; height: 100px\""
                           " onclick=\"document.documentElement.requestFullscreen()\">Go</button>");
    });
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, server.url(QStringLiteral("video")), engineTimeout));
    QWebEngineView *view = page->browser()->view();
    QWidget *home = view->window();
    QVERIFY(!shownFullScreenHint());

    // Two entries with different ends. In the first the hint disappears by itself before Escape is
    // pressed; in the second Escape is pressed while the hint is still up. The second round also
    // shows that the hint comes back each time.
    for (int entry = 0; entry < 2; ++entry) {
        clickElement(view, QStringLiteral("go"));
        QTRY_VERIFY_WITH_TIMEOUT(view->window() != home && view->window()->isFullScreen(),
                                 engineTimeout);
        QWidget *screen = view->window();
        // Looked up once and not waited for: as soon as the window is full screen, the hint has to
        // be there.
        QWidget *hint = shownFullScreenHint();
        QVERIFY2(hint, qPrintable(QStringLiteral("entry %1").arg(entry)));
        QCOMPARE(qobject_cast<QLabel *>(hint)->text(),
                 QStringLiteral("Нажмите Esc, чтобы выйти из полноэкранного режима"));
        QCOMPARE(hint->window(), screen);
        // Drawn over the page: its white letters on their dark ground, where the page
        // would show its own white alone (or nothing yet). Looked at at once, while it
        // is surely shown.
        const QRect over = hint->geometry();
        // The hint's rectangle is relative to its parent and is read here as a place in the full
        // screen window. That fits as long as the hint is a direct child of that window.
        QVERIFY(screen->rect().contains(over));
        // Grabs this part of the window as it is drawn, with whatever lies on top, so a hint
        // hidden behind the page would not be seen in the picture.
        const QImage shown = screen->grab(over).toImage();
        int dark = 0;
        int light = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Each comparison adds 1 or 0. Shades from 80 to 200, such as the smoothed edges
                // of the letters, count as neither dark nor light.
                const int gray = qGray(shown.pixel(x, y));
                dark += gray < 80;
                light += gray > 200;
            }
        }
        // More than half of the area has to be dark ground, with at least 21 light pixels for the
        // letters. A picture of 400 by 40 has 16000 pixels and so needs more than 8000 dark ones.
        // A plain white page fails the first part, a plain black area the second.
        QVERIFY2(dark > shown.width() * shown.height() / 2 && light > 20,
                 qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
        // The page keeps the focus and the keys.
        QVERIFY(view->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("keys")).toString(),
                                  QStringLiteral("k"), engineTimeout);
        // Emptied for the second entry, where the same key has to give "k" again and not "kk".
        evaluate(page, QStringLiteral("keys = ''"));
        if (entry == 0) {
            // It goes by itself, the page still full screen.
            QTRY_VERIFY_WITH_TIMEOUT(!shownFullScreenHint(), 10000);
            QVERIFY(view->window() == screen && screen->isFullScreen());
        }
        // And at the latest with full screen, here while it is still shown.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Once the view is home, the hint must be gone at once; it may not stay behind until its
        // own time runs out.
        QTRY_COMPARE_WITH_TIMEOUT(view->window(), home, engineTimeout);
        QVERIFY(!shownFullScreenHint());
    }
}

// The reason shown to the user depends on how the process ended: a kill from outside and a crash
// of its own are told apart by the signal.
void TestRequests::crashedPageSaysSo_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("killed") << int(SIGKILL) << "был остановлен извне";
    QTest::newRow("crashed") << int(SIGSEGV) << "аварийно завершился";
}

// Ends the page's renderer process with a real signal and checks that the window explains it,
// keeps its address and history, and can load the page again by the button in the notice.
void TestRequests::crashedPageSaysSo()
{
    QFETCH(int, signal);
    QFETCH(QString, reason);
    WebServer &server = newServer();
    server.route("alive", [](const Request &) { return Reply::html("<title>Alive</title>"); });
    // The second page comes from a server of its own. It is there to show that one renderer's end
    // does not touch the other window.
    WebServer &elsewhere = newServer();
    elsewhere.route("other", [](const Request &) { return Reply::html("<title>Other</title>"); });
    TMDIChild *page = newPage(frame());
    const QString address = server.url(QStringLiteral("alive"));
    QVERIFY(typeAddress(page, address, engineTimeout));
    TMDIChild *other = newPage(frame());
    QVERIFY(typeAddress(other, elsewhere.url(QStringLiteral("other")), engineTimeout));
    const qint64 pid = page->browser()->page()->renderProcessPid();
    // Checked before the signal is sent, because kill() with 0 would address the test's whole
    // process group instead of one process.
    QVERIFY(pid > 0);
    // If both pages shared a process, the signal would take them both, and the check that the
    // other window lives on would mean nothing.
    QVERIFY(pid != other->browser()->page()->renderProcessPid());
    // Taken before the signal, to compare with the list afterwards: the crash must not add an
    // entry or lose one.
    const QList<QByteArray> history = page->history().lines();

    QCOMPARE(::kill(pid_t(pid), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(panels(page, QStringLiteral("crash")).size(), 1, engineTimeout);
    QWidget *notice = panels(page, QStringLiteral("crash")).constFirst();
    // The notice has to carry the general message, the reason that fits the signal and the address
    // of the page that was lost.
    QVERIFY2(textOf(notice).contains(QStringLiteral("Страница завершилась с ошибкой"))
                 && textOf(notice).contains(reason) && textOf(notice).contains(address),
             qPrintable(textOf(notice)));
    QCOMPARE(page->windowTitle(), caption(address));
    QCOMPARE(addressBox(page)->currentText(), address);
    QCOMPARE(page->history().lines(), history);
    // The other window's page lives on.
    QVERIFY(panels(other, QStringLiteral("crash")).isEmpty());
    // Running a script proves more than the missing notice does: the other page's renderer has to
    // be alive to answer.
    QCOMPARE(evaluate(other, QStringLiteral("document.title")).toString(), QStringLiteral("Other"));

    // Set up before the button is pressed, so that it records the reload and not an earlier load.
    QSignalSpy loaded(page->browser(), &TWebBrowser::DownloadComplete);
    QVERIFY(press(notice, QStringLiteral("Обновить")));
    QVERIFY(loaded.wait(engineTimeout));
    QCOMPARE(evaluate(page, QStringLiteral("document.title")).toString(), QStringLiteral("Alive"));
    // Two requests: the first load and the reload. The page came from the server again and was not
    // brought back from a cache.
    QCOMPARE(server.count("alive"), 2);
    QVERIFY(panels(page, QStringLiteral("crash")).isEmpty());
    QCOMPARE(page->windowTitle(), caption(address));
}

int main(int argc, char *argv[])
{
    // Comes before anything else, so that a process started for a child role does not go on to
    // change the environment or to create the application first.
    runChildRoleIfAsked(argc, argv);
    // Cameras and microphones of the engine's own making, so that a page here can ask
    // for one; the question is still ours to answer. And a look-alike host name, which the
    // engine finds on the loopback interface, never looked up.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                + " --use-fake-device-for-media-stream"
                  " --host-resolver-rules=\"MAP xn--80ak6aa92e.com 127.0.0.1\"");
    // Created after the flags are in the environment, because the engine reads them when it
    // starts. Flags that were set from outside are kept, with the test's own added behind them.
    kelvane::Application app(argc, argv);
    // Declared after the application and so destroyed before it. What the test still owns, such as
    // the temporary directory, goes while the application exists.
    TestRequests test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_requests.moc"
