#include "browser/browser.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/asks/pagequestions.h"
#include "page/window/pagewindow.h"

#include "support/child.h"
#include "support/modals.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/questions.h"
#include "support/webserver.h"
#include "support/widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <utility>

using namespace kelvane;
using namespace kelvane::test;

namespace {

const QString password = QStringLiteral("Kelvane-Pass-1");
const QString wrongPassword = QStringLiteral("wrong-pass-2");

QByteArray basic(const QString &user, const QString &secret)
{
    return "Basic " + (user + QLatin1Char(':') + secret).toUtf8().toBase64();
}

// The pages the tests load, and a server that asks for a login at "private".
void addRoutes(WebServer &server, QList<QByteArray> *authorizations)
{
    server.route("blank", [](const Request &) {
        return Reply::html("<!doctype html><title>start</title><p>Страница");
    });
    server.route("alert", [](const Request &) {
        return Reply::html(
            "<!doctype html><title>alert</title><script>alert('Сообщение')</script>");
    });
    // An alert from a sandboxed frame, whose origin is opaque.
    server.route("framed", [](const Request &) {
        return Reply::html("<!doctype html><title>framed</title><iframe sandbox='allow-scripts "
                           "allow-modals' srcdoc=\"<script>alert('Из рамки')</script>\"></iframe>");
    });
    server.route("leave", [](const Request &) {
        return Reply::html("<!doctype html><title>leave</title><script>addEventListener("
                           "'beforeunload', e => { e.preventDefault(); e.returnValue = ''; })"
                           "</script><p>Страница с вопросом");
    });
    server.route("private", [authorizations](const Request &request) {
        const QByteArray given = request.headers.value("authorization");
        if (authorizations)
            *authorizations << given;
        if (given == basic(QStringLiteral("ivan"), password))
            return Reply::html("<!doctype html><title>Внутри</title>");
        return Reply { "401 Unauthorized",
                       "Content-Type: text/html; charset=utf-8\r\n"
                       "WWW-Authenticate: Basic realm=\"Test area\"\r\n",
                       "<!doctype html><title>Нет доступа</title>" };
    });
    server.route("warm", [](const Request &) { return Reply::html("<title>warm</title>"); });
    // The same server, asked as a proxy for a page of another host.
    server.route("proxied", [authorizations](const Request &request) {
        const QByteArray given = request.headers.value("proxy-authorization");
        if (authorizations)
            *authorizations << given;
        if (given == basic(QStringLiteral("ivan"), password))
            return Reply::html("<!doctype html><title>Внутри</title>");
        return Reply { "407 Proxy Authentication Required",
                       "Content-Type: text/html; charset=utf-8\r\n"
                       "Proxy-Authenticate: Basic realm=\"Proxy area\"\r\n",
                       "<!doctype html><title>Нет доступа</title>" };
    });
}

// Runs script in the page once the call has returned, as the page's own code would.
void run(TMDIChild *page, const QString &script)
{
    page->browser()->page()->runJavaScript(QStringLiteral("setTimeout(() => { ") + script
                                           + QStringLiteral(" })"));
}

QString title(TMDIChild *page)
{
    return page->browser()->page()->title();
}

Qt::Key keyNamed(const QString &name)
{
    if (name == QLatin1String("Return"))
        return Qt::Key_Return;
    if (name == QLatin1String("Enter"))
        return Qt::Key_Enter;
    return Qt::Key_Escape;
}

// Answers a panel by steps separated by ";": "click:<button>", "key:Return|Enter|Escape",
// "type:<text>" (the first field), "user:<text>", "password:<text>", "tick".
void act(QWidget *panel, const QString &steps)
{
    for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        const QString value = step.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("click"))
            QuestionAnswerer::click(panel, value);
        else if (what == QLatin1String("key"))
            QuestionAnswerer::press(panel, keyNamed(value));
        else if (what == QLatin1String("type") || what == QLatin1String("user"))
            QuestionAnswerer::type(panel, 0, value);
        else if (what == QLatin1String("password"))
            QuestionAnswerer::type(panel, 1, value);
        else if (what == QLatin1String("tick"))
            QuestionAnswerer::tick(panel);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Every text the program's widgets show or hold.
QStringList widgetTexts()
{
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets()) {
        texts << w->windowTitle() << w->toolTip() << w->statusTip() << w->accessibleName();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            texts << edit->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            texts << memo->toPlainText();
        else if (auto *box = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        }
    }
    return texts;
}

const QString forbidText = QStringLiteral("Запретить этой странице показывать окна");

// The program quitting (the frame closed) while a page's question waits: the wait ends,
// the page is answered "cancel", and the windows go without harm. Quitting needs the
// program's own event loop, so it runs in a child.
const ChildRole quitRole("quit while a dialog waits", [](const QJsonObject &) {
    Application app(childArgc(), childArgv());
    WebServer server;
    addRoutes(server, nullptr);
    QJsonObject report;
    {
        Program program { QByteArray() };
        if (!program.start())
            return QJsonObject { { "error", "the frame never became active" } };
        TMDIChild *page = newPage(program.frame());
        if (!typeAddress(page, server.url(QStringLiteral("blank")), engineTimeout))
            return QJsonObject { { "error", "the page did not load" } };
        bool asked = false;
        QuestionAnswerer answerer([&](QWidget *, int) {
            asked = true;
            child<QAction>(&program.frame(), "FileExit1")->trigger(); // "В&ыход из программы"
        });
        QTimer::singleShot(0, page, [page] {
            run(page, QStringLiteral("document.title = 'confirm ' + confirm('Выйти?')"));
        });
        report[QLatin1String("exit")] = app.exec();
        // The page's answer comes through the engine, which still runs for that.
        const bool answered = QTest::qWaitFor(
            [&] { return title(page) == QLatin1String("confirm false"); }, engineTimeout);
        report[QLatin1String("asked")] = asked;
        report[QLatin1String("answered")] = answered;
        report[QLatin1String("panels")] = int(QuestionAnswerer::shown().size());
    }
    report[QLatin1String("ended")] = true;
    return report;
});

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pageDialogs_data();
    void pageDialogs();
    void siteShown_data();
    void siteShown();
    void longTextKeepsTheButtonsInSight();
    void longTextIsCut_data();
    void longTextIsCut();
    void loopingPageLeavesTheProgramFree();
    void nestedWaitsTakeTurns();
    void questionsHoldNoOtherWindow_data();
    void questionsHoldNoOtherWindow();
    void loginLeftOpen_data();
    void loginLeftOpen();
    void closingWhileADialogWaits_data();
    void closingWhileADialogWaits();
    void quitWhileADialogWaits();
    void forbidFurtherDialogs();
    void leavePage_data();
    void leavePage();
    void login_data();
    void login();
    void withoutAWindow();

private:
    TMainForm &frame() { return m_program->frame(); }
    bool open(TMDIChild *page, const QString &path);
    // Makes the page's window the one the user works in: a click into its address box.
    void goTo(TMDIChild *page);

    std::unique_ptr<Program> m_program;
    std::unique_ptr<WebServer> m_server;
    QList<QByteArray> m_authorizations;
};

void TestDialogs::init()
{
    m_authorizations.clear();
    m_server = std::make_unique<WebServer>();
    addRoutes(*m_server, &m_authorizations);
    m_program = std::make_unique<Program>(QByteArray());
    QVERIFY(m_program->start());
}

void TestDialogs::cleanup()
{
    m_program.reset();
    m_server.reset();
}

bool TestDialogs::open(TMDIChild *page, const QString &path)
{
    return typeAddress(page, m_server->url(path), engineTimeout);
}

void TestDialogs::goTo(TMDIChild *page)
{
    QTest::mouseClick(addressBox(page)->lineEdit(), Qt::LeftButton);
    QTRY_COMPARE(frame().clientArea()->activeSubWindow(), page);
}

void TestDialogs::pageDialogs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");

    const QString alert = QStringLiteral("alert('Привет, мир'); document.title = 'answered'");
    const QString confirm = QStringLiteral("document.title = 'confirm ' + confirm('Удалить?')");
    const QString prompt =
        QStringLiteral("document.title = 'prompt ' + JSON.stringify(prompt('Ваше имя?', 'Иван'))");
    const QStringList one { "OK" };
    const QStringList two { "OK", "Отмена" };
    const QString hello = QStringLiteral("Привет, мир");

    QTest::newRow("alert, OK clicked")
        << alert << "alert" << hello << one << QStringList() << "click:OK"
        << "answered";
    QTest::newRow("alert, Enter") << alert << "alert" << hello << one << QStringList()
                                  << "key:Return"
                                  << "answered";
    QTest::newRow("alert, Escape")
        << alert << "alert" << hello << one << QStringList() << "key:Escape"
        << "answered";
    QTest::newRow("confirm, OK clicked") << confirm << "confirm"
                                         << "Удалить?" << two << QStringList() << "click:OK"
                                         << "confirm true";
    QTest::newRow("confirm, Отмена clicked") << confirm << "confirm"
                                             << "Удалить?" << two << QStringList() << "click:Отмена"
                                             << "confirm false";
    QTest::newRow("confirm, Enter") << confirm << "confirm"
                                    << "Удалить?" << two << QStringList() << "key:Enter"
                                    << "confirm true";
    QTest::newRow("confirm, Escape") << confirm << "confirm"
                                     << "Удалить?" << two << QStringList() << "key:Escape"
                                     << "confirm false";
    QTest::newRow("prompt, typed, Enter")
        << prompt << "prompt"
        << "Ваше имя?" << two << QStringList { "Иван" } << "type:Пётр;key:Return"
        << "prompt \"Пётр\"";
    QTest::newRow("prompt, the value offered, OK clicked")
        << prompt << "prompt"
        << "Ваше имя?" << two << QStringList { "Иван" } << "click:OK"
        << "prompt \"Иван\"";
    QTest::newRow("prompt, emptied, OK clicked")
        << prompt << "prompt"
        << "Ваше имя?" << two << QStringList { "Иван" } << "type:;click:OK"
        << "prompt \"\"";
    QTest::newRow("prompt, typed, Escape")
        << prompt << "prompt"
        << "Ваше имя?" << two << QStringList { "Иван" } << "type:Пётр;key:Escape"
        << "prompt null";
    QTest::newRow("prompt, Отмена clicked")
        << prompt << "prompt"
        << "Ваше имя?" << two << QStringList { "Иван" } << "click:Отмена"
        << "prompt null";
}

// Each dialog is a question inside its page window, in Russian, naming the site; the
// page gets what the user answered, and the focus goes back where it was.
void TestDialogs::pageDialogs()
{
    QFETCH(QString, script);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, fields);
    QFETCH(QString, answer);
    QFETCH(QString, result);

    TMDIChild *page = newPage(frame());
    QVERIFY(open(page, QStringLiteral("blank")));
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(page));
    QuestionAnswerer answerer([&](QWidget *panel, int) { act(panel, answer); });
    run(page, script);
    QTRY_COMPARE_WITH_TIMEOUT(title(page), result, engineTimeout);

    QCOMPARE(answerer.count(), 1);
    const SeenQuestion &seen = answerer.seen().constFirst();
    QCOMPARE(seen.kind, kind);
    QCOMPARE(seen.title, QStringLiteral("Kelvane"));
    QCOMPARE(seen.site, m_server->url());
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.fields, fields);
    QCOMPARE(seen.check, QString());
    QCOMPARE(seen.window.data(), page);
    QVERIFY(seen.focused);
    QVERIFY(QuestionAnswerer::shown().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(page));
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::siteShown_data()
{
    QTest::addColumn<QString>("address"); // "%s/" stands for the server, "%f" for a local file
    QTest::addColumn<QString>("site");

    QTest::newRow("web page") << "%s/alert"
                              << "%s/";
    QTest::newRow("local page: its path") << "%f"
                                          << "%f";
    QTest::newRow("sandboxed frame in a page with a user name: the page, without it")
        << "%u/framed"
        << "%s/framed";
}

void TestDialogs::siteShown()
{
    QFETCH(QString, address);
    QFETCH(QString, site);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("страница.html"));
    QFile local(file);
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write("<!doctype html><script>alert('local')</script>");
    local.close();
    const QString server = m_server->url().chopped(1);
    QString withUser = server;
    withUser.replace(QLatin1String("://"), QLatin1String("://ivan:secret@"));
    const auto expand = [&](QString text) {
        return text.replace(QLatin1String("%s"), server)
            .replace(QLatin1String("%u"), withUser)
            .replace(QLatin1String("%f"), file);
    };

    TMDIChild *page = newPage(frame());
    QuestionAnswerer answerer(
        [](QWidget *panel, int) { act(panel, QStringLiteral("key:Return")); });
    QVERIFY(typeAddress(page, expand(address), engineTimeout));
    QTRY_COMPARE(answerer.count(), 1);
    QCOMPARE(answerer.seen().constFirst().site, expand(site));
    QCOMPARE(answerer.modalsSeen(), 0);
}

// A page's text of a thousand lines scrolls inside the question: its buttons stay inside
// the page's area.
void TestDialogs::longTextKeepsTheButtonsInSight()
{
    TMDIChild *page = newPage(frame());
    QVERIFY(open(page, QStringLiteral("blank")));
    QRect button;
    QRect area;
    bool scrolls = false;
    QuestionAnswerer answerer([&](QWidget *panel, int) {
        // Should a step fail, the question is still answered, so that the wait ends.
        auto answer =
            qScopeGuard([panel] { QuestionAnswerer::click(panel, QStringLiteral("OK")); });
        QWidget *browser = page->browser();
        auto *ok = panel->findChild<QPushButton *>();
        auto *text = panel->findChild<QScrollArea *>();
        QVERIFY(ok && text);
        button = QRect(browser->mapFromGlobal(ok->mapToGlobal(QPoint(0, 0))), ok->size());
        area = browser->rect();
        scrolls = text->verticalScrollBar()->isVisible();
    });
    run(page, QStringLiteral("alert('Строка\\n'.repeat(1000)); document.title = 'read'"));
    QTRY_COMPARE_WITH_TIMEOUT(title(page), QStringLiteral("read"), engineTimeout);
    QVERIFY2(area.contains(button),
             qPrintable(QStringLiteral("the button at %1,%2 of %3x%4")
                            .arg(button.x())
                            .arg(button.y())
                            .arg(area.width())
                            .arg(area.height())));
    QVERIFY(scrolls);
    QCOMPARE(answerer.count(), 1);
}

void TestDialogs::longTextIsCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shown");

    QTest::newRow("4,000 characters: whole") << 4000 << QString(4000, u'ж');
    QTest::newRow("4,001 characters: the first 4,000 and an ellipsis")
        << 4001 << QString(4000, u'ж') + QChar(0x2026);
}

// The question shows no more than the start of what a page hands it.
void TestDialogs::longTextIsCut()
{
    QFETCH(int, length);
    QFETCH(QString, shown);

    TMDIChild *page = newPage(frame());
    QVERIFY(open(page, QStringLiteral("blank")));
    QuestionAnswerer answerer([](QWidget *panel, int) { act(panel, QStringLiteral("click:OK")); });
    run(page, QStringLiteral("alert('ж'.repeat(%1)); document.title = 'read'").arg(length));
    QTRY_COMPARE_WITH_TIMEOUT(title(page), QStringLiteral("read"), engineTimeout);
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.seen().constFirst().text, shown);
}

// A page that asks again as soon as it is answered holds nothing but its own window: the
// user opens another with Ctrl+N, the frame's menus work, and closing the page's window
// ends it. (The new window in front, the page's question waits no more: it stays to be
// read, and the page's further alerts add none while it does.)
void TestDialogs::loopingPageLeavesTheProgramFree()
{
    TMDIChild *one = newPage(frame());
    QVERIFY(open(one, QStringLiteral("blank")));
    QPointer<TMDIChild> watchOne(one);
    QPointer<TMDIChild> two;
    bool done = false;
    QuestionAnswerer answerer([&](QWidget *panel, int index) {
        if (index == 0) {
            act(panel, QStringLiteral("key:Return"));
            return;
        }
        if (index > 1) {
            // The other window's page, at the end; one more would be counted below.
            act(panel, QStringLiteral("key:Return"));
            return;
        }
        // Should a step fail, the window still closes, so that the wait ends.
        auto closeAnyway = qScopeGuard([&] {
            if (!done && watchOne)
                watchOne->close();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(frame().pageWindowCount(), 2);
        two = frame().pageWindows().last();
        QTRY_COMPARE(QApplication::focusWidget(), addressBox(two));

        // "Окно" > "По &Вертикали", with the mouse: the windows side by side.
        QMenuBar *bar = frame().menuBar();
        auto *menu = child<QMenu>(&frame(), "Window1");
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(
            menu, Qt::LeftButton, {},
            menu->actionGeometry(child<QAction>(&frame(), "WindowTileVertical1")).center());
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(one->geometry().top(), two->geometry().top());
        QVERIFY(one->geometry().left() != two->geometry().left());

        // The question is still there in the first window, and alone.
        QCOMPARE(QuestionAnswerer::shown(), QList<QWidget *> { panel });

        // Into the looping window with the mouse, and Ctrl+F4.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE(frame().clientArea()->activeSubWindow(), one);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        QVERIFY(!one->isVisible());
        done = true;
    });
    run(one, QStringLiteral("for (let i = 1; ; ++i) alert('Снова ' + i)"));
    QTRY_VERIFY_WITH_TIMEOUT(watchOne.isNull(), engineTimeout);
    QVERIFY(done);
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.seen()[1].check, forbidText);
    QCOMPARE(frame().pageWindows(), QList<TMDIChild *> { two.data() });
    QVERIFY(typeAddress(two, m_server->url(QStringLiteral("blank")), engineTimeout));
    QVERIFY(typeAddress(two, m_server->url(QStringLiteral("alert")), engineTimeout));
    QTRY_COMPARE(answerer.count(), 3);
    QCOMPARE(answerer.seen()[2].window.data(), two.data());
    QCOMPARE(answerer.modalsSeen(), 0);
}

// A question put while another waits in the same window (the engine cannot do that, it asks
// nothing more while it waits, but a question of the program's own can) comes in its turn:
// the one shown counts it, each gets its own answer, and the waits return inner first.
void TestDialogs::nestedWaitsTakeTurns()
{
    TMDIChild *page = newPage(frame());
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(page));
    const auto question = [](const QString &text) {
        Question q;
        q.kind = QStringLiteral("test");
        q.text = text;
        q.fields = { { QStringLiteral("Ответ"), QString() } };
        q.buttons = { QStringLiteral("OK"), QStringLiteral("Отмена") };
        return q;
    };
    QStringList returned;
    std::optional<Answer> outer;
    std::optional<Answer> inner;
    qsizetype shownTogether = 0;
    QuestionAnswerer answerer([&](QWidget *panel, int index) {
        shownTogether = std::max(shownTogether, QuestionAnswerer::shown().size());
        if (index == 0) {
            // Answered once the second is in turn behind it.
            QTimer::singleShot(0, panel, [&, panel] {
                shownTogether = std::max(shownTogether, QuestionAnswerer::shown().size());
                QCOMPARE(queuedText(panel), QStringLiteral("Ещё вопросов: 1"));
                QuestionAnswerer::type(panel, 0, QStringLiteral("первому"));
                QuestionAnswerer::click(panel, QStringLiteral("OK"));
            });
            inner = page->questions()->ask(question(QStringLiteral("второе")));
            returned << QStringLiteral("inner");
            return;
        }
        QuestionAnswerer::type(panel, 0, QStringLiteral("второму"));
        QuestionAnswerer::click(panel, QStringLiteral("Отмена"));
    });
    QTimer::singleShot(0, page, [&] {
        outer = page->questions()->ask(question(QStringLiteral("первое")));
        returned << QStringLiteral("outer");
    });
    QTRY_COMPARE_WITH_TIMEOUT(returned, (QStringList { "inner", "outer" }), engineTimeout);

    QCOMPARE(outer->button, 0);
    QCOMPARE(outer->fields, QStringList { "первому" });
    QCOMPARE(inner->button, 1);
    QCOMPARE(inner->fields, QStringList { "второму" });
    QCOMPARE(shownTogether, 1);
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("первое"));
    QCOMPARE(answerer.seen()[1].text, QStringLiteral("второе"));
    QCOMPARE(answerer.seen()[1].queued, QString());
    for (const SeenQuestion &seen : answerer.seen()) {
        QCOMPARE(seen.window.data(), page);
        QVERIFY(seen.focused);
    }
    QVERIFY(QuestionAnswerer::shown().isEmpty());
    QCOMPARE(page->questions()->waiting(), 0);
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(page));
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::questionsHoldNoOtherWindow_data()
{
    QTest::addColumn<bool>("inFront"); // the page's window is the user's, until they go
    QTest::addColumn<QString>("script"); // none: the user leaves a page that asks to stay
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("result"); // the page's title once the other window has loaded
    QTest::addColumn<bool>("stays"); // the question stays in the page's window, to be read

    const QString alert = QStringLiteral("alert('Из другого окна'); document.title = 'went on'");
    const QString confirm =
        QStringLiteral("document.title = 'confirm ' + confirm('Из другого окна?')");
    const QString prompt = QStringLiteral(
        "document.title = 'prompt ' + JSON.stringify(prompt('Из другого окна?', 'x'))");
    for (const bool front : { false, true }) {
        const char *where = front ? "the user went to another window" : "asked in the background";
        QTest::addRow("%s: alert", where) << front << alert << "alert"
                                          << "went on" << true;
        QTest::addRow("%s: confirm", where) << front << confirm << "confirm"
                                            << "confirm false" << false;
        QTest::addRow("%s: prompt", where) << front << prompt << "prompt"
                                           << "prompt null" << false;
    }
    QTest::newRow("the user went to another window: leave") << true << QString() << "leave"
                                                            << "leave" << false;
}

// The engine runs nothing while a page's question waits, and only the window the user works
// in waits: an address the user types in another window reaches the server before the
// page's question is answered. An alert stays to be read, unfocused; a confirm, a prompt
// or a question whether to leave is answered "Отмена" and goes.
void TestDialogs::questionsHoldNoOtherWindow()
{
    QFETCH(bool, inFront);
    QFETCH(QString, script);
    QFETCH(QString, kind);
    QFETCH(QString, result);
    QFETCH(bool, stays);

    TMDIChild *page = newPage(frame());
    QVERIFY(open(page, script.isEmpty() ? QStringLiteral("leave") : QStringLiteral("blank")));
    if (script.isEmpty()) {
        // The engine asks only for a page the user has clicked in.
        QWidget *surface = page->browser()->view()->focusProxy();
        QTRY_VERIFY_WITH_TIMEOUT(
            (QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 15)),
             evaluate(page, QStringLiteral("navigator.userActivation.hasBeenActive")).toBool()),
            engineTimeout);
    }
    TMDIChild *other = newPage(frame());
    QVERIFY(open(other, QStringLiteral("blank")));
    if (inFront)
        goTo(page);

    bool answered = false;
    std::optional<bool> reachedBeforeAnswer;
    m_server->route("elsewhere", [&](const Request &) {
        if (!reachedBeforeAnswer)
            reachedBeforeAnswer = !answered;
        return Reply::html("<!doctype html><title>elsewhere</title>");
    });
    QuestionAnswerer answerer([](QWidget *, int) {});
    // The user, once the page has asked, goes to the other window and types an address
    // there: a timer, which runs inside the page's wait too. Should the address not reach
    // the server, the user answers the page's question in the end, so that the wait ends.
    int step = 0;
    QElapsedTimer clock;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        const QList<QWidget *> asked = questionPanels(page->questions(), kind);
        if (step == 0 && (!asked.isEmpty() || (!script.isEmpty() && title(page) == result))) {
            ++step;
            if (inFront)
                QTest::mouseClick(addressBox(other)->lineEdit(), Qt::LeftButton);
        } else if (step == 1) {
            ++step;
            clock.start();
            addressBox(other)->setEditText(m_server->url(QStringLiteral("elsewhere")));
            QTest::keyClick(addressBox(other), Qt::Key_Return);
        } else if (step == 2 && !reachedBeforeAnswer && clock.hasExpired(engineTimeout)) {
            ++step;
            answered = true;
            for (QWidget *panel : asked)
                QuestionAnswerer::press(panel, Qt::Key_Escape);
        }
    });
    user.start(10);
    if (script.isEmpty()) {
        addressBox(page)->setEditText(m_server->url(QStringLiteral("blank")));
        QTest::keyClick(addressBox(page), Qt::Key_Return);
    } else {
        run(page, script);
    }
    QTRY_VERIFY_WITH_TIMEOUT(reachedBeforeAnswer.has_value(), 2 * engineTimeout);
    QVERIFY2(*reachedBeforeAnswer,
             "the address reached the server only once the page was answered");
    QTRY_COMPARE_WITH_TIMEOUT(other->browser()->page()->title(), QStringLiteral("elsewhere"),
                              engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(title(page), result, engineTimeout);
    QCOMPARE(questionPanels(page->questions(), kind).size(), qsizetype(stays));
    QVERIFY(other->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(frame().clientArea()->activeSubWindow(), other);
    if (stays) {
        QCOMPARE(answerer.count(), 1);
        // Shown in the background, it took no focus.
        if (!inFront)
            QVERIFY(!answerer.seen().constFirst().focused);
        // The page showing another document takes it away.
        QTest::mouseClick(child<QToolButton>(page, "ToolButton4"), Qt::LeftButton); // "Обновить"
        QTRY_VERIFY_WITH_TIMEOUT(questionPanels(page->questions()).isEmpty(), engineTimeout);
    }
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::loginLeftOpen_data()
{
    QTest::addColumn<bool>("inFront");
    QTest::newRow("asked in the background") << false;
    QTest::newRow("the user went to another window") << true;
}

// A login no one answers at once is refused for now, the page showing what the server sends
// then, and stays in its window: the name and password the user gives later load the page
// again with them.
void TestDialogs::loginLeftOpen()
{
    QFETCH(bool, inFront);

    TMDIChild *page = newPage(frame());
    QVERIFY(open(page, QStringLiteral("blank")));
    TMDIChild *other = newPage(frame());
    QVERIFY(open(other, QStringLiteral("blank")));
    QuestionAnswerer answerer([](QWidget *, int) {});
    // The user, once asked, goes to the other window (or is there); later, comes back to
    // answer. Should the engine not be answered meanwhile, the user answers in the end.
    const QString refused = QStringLiteral("Нет доступа");
    bool refusedFirst = false;
    int step = 0;
    QElapsedTimer clock;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        const QList<QWidget *> asked = questionPanels(page->questions(), QStringLiteral("login"));
        if (step == 0 && !asked.isEmpty()) {
            ++step;
            clock.start();
            if (inFront)
                QTest::mouseClick(addressBox(other)->lineEdit(), Qt::LeftButton);
        } else if (step == 1 && !asked.isEmpty()
                   && (title(page) == refused || clock.hasExpired(engineTimeout))) {
            ++step;
            refusedFirst = title(page) == refused;
            act(asked.constFirst(),
                QStringLiteral("user:ivan;password:") + password + QStringLiteral(";click:Войти"));
        }
    });
    user.start(10);
    if (inFront) {
        goTo(page);
        addressBox(page)->setEditText(m_server->url(QStringLiteral("private")));
        QTest::keyClick(addressBox(page), Qt::Key_Return);
    } else {
        run(page, QStringLiteral("location = '/private'"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(title(page), QStringLiteral("Внутри"), 3 * engineTimeout);

    QVERIFY(refusedFirst);
    const QByteArray right = basic(QStringLiteral("ivan"), password);
    QCOMPARE(m_authorizations, (QList<QByteArray> { "", "", right }));
    QCOMPARE(answerer.count(), 1);
    if (!inFront)
        QVERIFY(!answerer.seen().constFirst().focused);
    QVERIFY(questionPanels(page->questions()).isEmpty());
    for (const QString &text : widgetTexts()) {
        QVERIFY2(!text.contains(password), qPrintable(text));
    }
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::closingWhileADialogWaits_data()
{
    // 0: none; 1: a question of the window's own waits inside it; 2: the page is in the
    // background, its dialog left open, while another window's question waits
    QTest::addColumn<int>("other");

    QTest::newRow("its own dialog") << 0;
    QTest::newRow("its dialog, a question of its own waiting inside it") << 1;
    QTest::newRow("its dialog left open, another window's question waiting") << 2;
}

// Closing a window whose page waits on a question (and asks again at once) takes it out of
// the frame at once, and the page is asked nothing more; the window is deleted only once
// the engine's call has returned, never under it.
void TestDialogs::closingWhileADialogWaits()
{
    QFETCH(int, other);

    TMDIChild *one = newPage(frame());
    QVERIFY(open(one, QStringLiteral("blank")));
    TMDIChild *two = other == 2 ? newPage(frame()) : nullptr;
    QPointer<TMDIChild> watch(one);
    Question question;
    question.kind = QStringLiteral("test");
    question.buttons = { QStringLiteral("OK") };
    std::optional<Answer> answerTwo;
    int windowsAfterClose = -1;
    bool shownAfterClose = true;
    bool keptAfterClose = false;
    bool keptUnderTheOther = false;
    bool goneWhileTheOtherWaited = false;
    bool firstOfOne = true;
    const auto closeOne = [&] {
        watch->close();
        windowsAfterClose = frame().pageWindowCount();
        shownAfterClose = watch && watch->isVisible();
        keptAfterClose = watch;
    };
    QuestionAnswerer answerer([&](QWidget *panel, int) {
        QMdiSubWindow *window = QuestionAnswerer::windowOf(panel);
        if (window == two) {
            // Answered once the closed window is gone.
            auto *poll = new QTimer(panel);
            QObject::connect(poll, &QTimer::timeout, panel, [&, panel, poll] {
                if (watch)
                    return;
                poll->stop();
                goneWhileTheOtherWaited = !answerTwo;
                QuestionAnswerer::press(panel, Qt::Key_Return);
            });
            poll->start(10);
        } else if (window == watch) {
            // The looping page's first question; any more would be counted below.
            if (!std::exchange(firstOfOne, false))
                return;
            if (other == 1) {
                // Closed from inside the wait of the window's own question.
                QTimer::singleShot(0, watch, closeOne);
                answerTwo = watch->questions()->ask(question);
                keptUnderTheOther = watch;
            } else {
                closeOne();
            }
        } else {
            QuestionAnswerer::press(panel, Qt::Key_Return);
        }
    });
    if (other == 2) {
        // The engine's question comes while the other window's waits.
        QTimer::singleShot(0, two, [&] {
            run(one, QStringLiteral("for (;;) alert('Закройте меня')"));
            answerTwo = two->questions()->ask(question);
        });
    } else {
        run(one, QStringLiteral("for (;;) alert('Закройте меня')"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(answerTwo.has_value(), bool(other), engineTimeout);

    QCOMPARE(windowsAfterClose, other == 2 ? 1 : 0);
    QVERIFY(!shownAfterClose);
    QVERIFY(keptAfterClose);
    QCOMPARE(keptUnderTheOther, other == 1);
    QCOMPARE(goneWhileTheOtherWaited, other == 2);
    QCOMPARE(answerer.count(), other == 2 ? 2 : 1);
    // The program goes on.
    TMDIChild *next = newPage(frame());
    QVERIFY(open(next, QStringLiteral("alert")));
    QTRY_COMPARE(answerer.count(), other == 2 ? 3 : 2);
    QCOMPARE(answerer.seen().constLast().window.data(), next);
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::quitWhileADialogWaits()
{
    const ChildRun child = quitRole.run();
    QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));
    QVERIFY2(!child.report.contains(QLatin1String("error")),
             qPrintable(child.report.value(QLatin1String("error")).toString()));
    QCOMPARE(child.report.value(QLatin1String("exit")).toInt(), 0);
    QVERIFY(child.report.value(QLatin1String("asked")).toBool());
    QVERIFY(child.report.value(QLatin1String("answered")).toBool());
    QCOMPARE(child.report.value(QLatin1String("panels")).toInt(), 0);
    QVERIFY(child.report.value(QLatin1String("ended")).toBool());
}

// From a page's second dialog on, the user may forbid it more: they are answered at once,
// unshown, for that document and window only.
void TestDialogs::forbidFurtherDialogs()
{
    TMDIChild *one = newPage(frame());
    QVERIFY(open(one, QStringLiteral("blank")));
    QuestionAnswerer answerer([](QWidget *panel, int index) {
        act(panel, QLatin1String(index == 1 ? "tick;click:OK" : "key:Return"));
    });
    run(one,
        QStringLiteral("alert('один'); alert('два'); const c = confirm('три');"
                       "const p = prompt('четыре', 'x'); alert('пять');"
                       "document.title = 'done ' + c + ' ' + JSON.stringify(p)"));
    QTRY_COMPARE_WITH_TIMEOUT(title(one), QStringLiteral("done false null"), engineTimeout);
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.seen()[0].check, QString());
    QCOMPARE(answerer.seen()[1].check, forbidText);

    // A move inside the document keeps it.
    run(one,
        QStringLiteral("location.hash = 'further'; alert('шесть');"
                       "document.title = 'after the move'"));
    QTRY_COMPARE_WITH_TIMEOUT(title(one), QStringLiteral("after the move"), engineTimeout);
    QCOMPARE(answerer.count(), 2);

    // So does a frame of another origin in it (a sandboxed one: opaque), answered "cancel".
    run(one,
        QStringLiteral("const f = document.createElement('iframe');"
                       "f.sandbox = 'allow-scripts allow-modals';"
                       "f.srcdoc = \"<script>parent.postMessage(String(confirm('рамка')), "
                       "'*')</script>\"; onmessage = e => document.title = 'framed ' + "
                       "e.data; document.body.append(f)"));
    QTRY_COMPARE_WITH_TIMEOUT(title(one), QStringLiteral("framed false"), engineTimeout);
    QCOMPARE(answerer.count(), 2);

    // Another window of the same site asks as ever.
    TMDIChild *two = newPage(frame());
    QVERIFY(open(two, QStringLiteral("blank")));
    run(two, QStringLiteral("alert('другое окно'); document.title = 'two asked'"));
    QTRY_COMPARE_WITH_TIMEOUT(title(two), QStringLiteral("two asked"), engineTimeout);
    QCOMPARE(answerer.count(), 3);
    QCOMPARE(answerer.seen()[2].window.data(), two);
    QCOMPARE(answerer.seen()[2].check, QString());

    // A new document in the first window starts afresh: the same one reloaded.
    QSignalSpy reloaded(one->browser(), &TWebBrowser::DownloadComplete);
    QTest::mouseClick(child<QToolButton>(one, "ToolButton4"), Qt::LeftButton); // "Обновить"
    QVERIFY(reloaded.wait(engineTimeout));
    run(one, QStringLiteral("alert('снова'); document.title = 'asked again'"));
    QTRY_COMPARE_WITH_TIMEOUT(title(one), QStringLiteral("asked again"), engineTimeout);
    QCOMPARE(answerer.count(), 4);
    QCOMPARE(answerer.seen()[3].window.data(), one);
    QCOMPARE(answerer.seen()[3].check, QString());
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::leavePage_data()
{
    QTest::addColumn<bool>("forbidFirst");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("leaves");

    QTest::newRow("Покинуть clicked") << false << "click:Покинуть" << true;
    QTest::newRow("Enter") << false << "key:Return" << true;
    QTest::newRow("Отмена clicked") << false << "click:Отмена" << false;
    QTest::newRow("Escape") << false << "key:Escape" << false;
    QTest::newRow("dialogs forbidden: left unasked") << true << QString() << true;
}

// A page with an onbeforeunload handler the user has worked in asks, inside its window,
// whether to leave it for the address typed.
void TestDialogs::leavePage()
{
    QFETCH(bool, forbidFirst);
    QFETCH(QString, answer);
    QFETCH(bool, leaves);

    TMDIChild *page = newPage(frame());
    QVERIFY(open(page, QStringLiteral("leave")));
    QuestionAnswerer answerer([&](QWidget *panel, int index) {
        if (forbidFirst)
            act(panel, QLatin1String(index == 1 ? "tick;click:OK" : "key:Return"));
        else
            act(panel, answer);
    });
    if (forbidFirst) {
        run(page, QStringLiteral("alert(1); alert(2); document.title = 'forbidden'"));
        QTRY_COMPARE_WITH_TIMEOUT(title(page), QStringLiteral("forbidden"), engineTimeout);
    }
    // The engine asks only for a page the user has clicked in. A click that comes before
    // the page takes input is lost: clicked again until the page has seen one.
    QWidget *surface = page->browser()->view()->focusProxy();
    const auto clickIn = [&] {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 15));
        return evaluate(page, QStringLiteral("navigator.userActivation.hasBeenActive")).toBool();
    };
    QTRY_VERIFY_WITH_TIMEOUT(clickIn(), engineTimeout);
    evaluate(page, QStringLiteral("window.kept = 'the same document'"));
    const int before = answerer.count();

    QComboBox *box = addressBox(page);
    box->setEditText(m_server->url(QStringLiteral("blank")));
    QTest::keyClick(box, Qt::Key_Return);
    if (leaves) {
        QTRY_COMPARE_WITH_TIMEOUT(title(page), QStringLiteral("start"), engineTimeout);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(answerer.count(), before + 1, engineTimeout);
        QTRY_VERIFY(QuestionAnswerer::shown().isEmpty());
        QCOMPARE(evaluate(page, QStringLiteral("location.pathname + ': ' + window.kept")),
                 QVariant(QStringLiteral("/leave: the same document")));
    }
    if (forbidFirst) {
        QCOMPARE(answerer.count(), before);
    } else {
        QCOMPARE(answerer.count(), before + 1);
        const SeenQuestion &seen = answerer.seen().constLast();
        QCOMPARE(seen.kind, QStringLiteral("leave"));
        QCOMPARE(seen.site, m_server->url());
        QCOMPARE(
            seen.text,
            QStringLiteral("Покинуть эту страницу? Внесенные изменения могут не сохраниться."));
        QCOMPARE(seen.buttons, (QStringList { "Покинуть", "Отмена" }));
        QCOMPARE(seen.check, QString());
        QCOMPARE(seen.window.data(), page);
    }
    QCOMPARE(answerer.modalsSeen(), 0);
}

void TestDialogs::login_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QStringList>("answers"); // one per question, as act() takes them
    QTest::addColumn<QString>("result");
    QTest::addColumn<QList<QByteArray>>("authorizations");

    const QByteArray right = basic(QStringLiteral("ivan"), password);
    const QByteArray wrong = basic(QStringLiteral("ivan"), wrongPassword);
    const QString in = QStringLiteral("Внутри");

    for (const bool proxy : { false, true }) {
        const char *through = proxy ? "proxy: " : "server: ";
        const QString out = QStringLiteral("Нет доступа");
        QTest::addRow("%sright name and password, Войти clicked", through)
            << proxy << QStringList { "user:ivan;password:" + password + ";click:Войти" } << in
            << QList<QByteArray> { "", right };
        QTest::addRow("%swrong password, then right, Enter", through)
            << proxy
            << QStringList { "user:ivan;password:" + wrongPassword + ";key:Return",
                             "user:ivan;password:" + password + ";key:Enter" }
            << in << QList<QByteArray> { "", wrong, right };
        QTest::addRow("%sEscape", through)
            << proxy << QStringList { "key:Escape" } << out << QList<QByteArray> { "" };
        QTest::addRow("%styped, then Отмена clicked", through)
            << proxy << QStringList { "user:ivan;password:" + password + ";click:Отмена" } << out
            << QList<QByteArray> { "" };
    }
}

// A server that asks for a login gets a Russian question inside the page window; the
// password is sent only when the user logs in, and no widget keeps it.
void TestDialogs::login()
{
    QFETCH(bool, proxy);
    QFETCH(QStringList, answers);
    QFETCH(QString, result);
    QFETCH(QList<QByteArray>, authorizations);

    TMDIChild *page = newPage(frame());
    // Through the proxy to a host that exists nowhere: only the loopback server answers,
    // a proxy of its own each time, so that the engine keeps no login from before. The
    // engine takes a new proxy for the requests after the one that finds it changed.
    const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy()); });
    if (proxy) {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server->port()));
        for (int tries = 0; tries < 10 && m_server->count("warm") == 0; ++tries)
            typeAddress(page, QStringLiteral("http://kelvane.test/warm"), engineTimeout);
        QVERIFY(m_server->count("warm") > 0);
    }
    const QString address = proxy ? QStringLiteral("http://kelvane.test/proxied")
                                  : m_server->url(QStringLiteral("private"));

    QuestionAnswerer answerer(
        [&](QWidget *panel, int index) { act(panel, answers.value(index, "key:Escape")); });
    typeAddress(page, address, engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(title(page), result, engineTimeout);

    QCOMPARE(m_authorizations, authorizations);
    QCOMPARE(answerer.count(), answers.size());
    for (const SeenQuestion &seen : answerer.seen()) {
        QCOMPARE(seen.kind, QStringLiteral("login"));
        QCOMPARE(seen.title, QStringLiteral("Kelvane"));
        QCOMPARE(seen.site, proxy ? QStringLiteral("127.0.0.1") : m_server->url());
        QVERIFY2(
            seen.text.contains(proxy ? QStringLiteral("Прокси-сервер") : QStringLiteral("Сайт")),
            qPrintable(seen.text));
        QVERIFY2(seen.text.contains(proxy ? QStringLiteral("«Proxy area»")
                                          : QStringLiteral("«Test area»")),
                 qPrintable(seen.text));
        QCOMPARE(seen.fields, (QStringList { QString(), QString() }));
        QCOMPARE(seen.secret, (QList<bool> { false, true }));
        QCOMPARE(seen.buttons, (QStringList { "Войти", "Отмена" }));
        QCOMPARE(seen.window.data(), page);
        QVERIFY(seen.focused);
    }
    for (const QString &text : widgetTexts()) {
        QVERIFY2(!text.contains(password) && !text.contains(wrongPassword), qPrintable(text));
    }
    QCOMPARE(answerer.modalsSeen(), 0);
}

// A browser with no window to ask shows nothing: dialogs are cancelled, and so is a login,
// which the engine would otherwise answer with an empty name and password.
void TestDialogs::withoutAWindow()
{
    m_program.reset();
    ModalAnswerer modals;
    kelvane::Browser owner;
    TWebBrowser browser;
    browser.resize(400, 300);
    browser.show();
    QSignalSpy loaded(&browser, &TWebBrowser::DownloadComplete);
    browser.Navigate(m_server->url(QStringLiteral("blank")));
    QVERIFY(loaded.wait(engineTimeout));
    browser.page()->runJavaScript(QStringLiteral("setTimeout(() => { alert('a'); document.title = "
                                                 "confirm('b') + ' ' + prompt('c', 'd') })"));
    QTRY_COMPARE_WITH_TIMEOUT(browser.page()->title(), QStringLiteral("false null"), engineTimeout);

    browser.Navigate(m_server->url(QStringLiteral("private")));
    QTRY_COMPARE_WITH_TIMEOUT(browser.page()->title(), QStringLiteral("Нет доступа"),
                              engineTimeout);
    QCOMPARE(m_authorizations, QList<QByteArray> { "" });
    QVERIFY(modals.flush());
    QCOMPARE(modals.handled(), 0);
}

KELVANE_PROGRAM_TEST_MAIN(TestDialogs)

#include "tst_dialogs.moc"
