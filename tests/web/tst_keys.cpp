#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "frame/mainform.h"
#include "page/controls/findbar.h"
#include "page/window/pagekeys.h"
#include "page/window/pagewindow.h"
#include "page/window/pagezoom.h"

#include "support/modals.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/webserver.h"
#include "support/widgets.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <signal.h>

using namespace kelvane;
using namespace kelvane::test;

namespace {

// How a test key reaches Qt: sent to the widget with the focus, as QTest does for a
// widget; or handed to the window as the platform hands a real key over.
enum class Route { Widget, Window };

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, Route route = Route::Widget)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (route == Route::Widget)
        QTest::keyClick(focus, key, modifiers);
    else
        QTest::keyClick(focus->window()->windowHandle(), key, modifiers);
}

// A page that keeps the keys it is told to (the letters, pressed with Ctrl), and a
// button filling its top whose click runs script.
QByteArray keysPage(const QByteArray &title, const QByteArray &cancel,
                    const QByteArray &script = "")
{
    return "<!DOCTYPE html><title>" + title
        + "</title><script>window.seen = [];"
          "addEventListener('keydown', e => {"
          "  seen.push((e.ctrlKey ? 'Ctrl+' : '') + e.key);"
          "  if (e.ctrlKey && '"
        + cancel
        + "'.includes(e.key)) e.preventDefault(); });"
          "</script><button id=\"go\" style=\"width: 300px; height: 100px\" onclick=\""
        + script + "\">Go</button>";
}

// The focus back in the page, as a click into it puts it; false when it does not come.
bool focusPage(TMDIChild *page)
{
    QWebEngineView *view = page->browser()->view();
    page->window()->activateWindow();
    page->mdiArea()->setActiveSubWindow(page);
    view->setFocus(Qt::MouseFocusReason);
    return waitFor([view] { return QApplication::focusWidget() == view->focusProxy(); });
}

// Started once the page has seen a key: over when the time the page has to answer it is,
// and so after the program's own timer for that key, made as this one is but earlier.
// Only then can nothing more come of the key: that it never does is no event.
class AnswerTime
{
public:
    AnswerTime()
    {
        QTimer::singleShot(PageKeys::answerTime, &m_context, [this] { m_over = true; });
    }

    bool waitOut()
    {
        return waitFor([this] { return m_over; }, PageKeys::answerTime + engineTimeout);
    }

private:
    QObject m_context;
    bool m_over = false;
};

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pageHasTheKeyFirst_data();
    void pageHasTheKeyFirst();
    void hungPageLeavesTheKeys();
    void newSurfaceIsFollowed();
    void refreshKeys_data();
    void refreshKeys();
    void backAndForward();
    void addressKeys_data();
    void addressKeys();
    void escapeStopsALoad_data();
    void escapeStopsALoad();
    void findKeys_data();
    void findKeys();
    void findKeysStep();
    void printKey();
    void zoomSteps_data();
    void zoomSteps();
    void zoomKeys();
    void zoomIsKeptAcrossNavigation();
    void fullScreen_data();
    void fullScreen();
    void closedWhileFullScreen();

private:
    TMainForm &frame() { return m_program->frame(); }
    // A new page window showing path from the server, the focus in the page.
    TMDIChild *openInPage(const QByteArray &path);

    std::unique_ptr<Program> m_program;
    std::unique_ptr<WebServer> m_server;
};

void TestKeys::init()
{
    m_server = std::make_unique<WebServer>();
    // A plain page of keys, for the tests that need no other.
    m_server->route("page", [](const Request &) { return Reply::html(keysPage("Page", "")); });
    m_program = std::make_unique<Program>(QByteArray());
    QVERIFY(m_program->start());
}

void TestKeys::cleanup()
{
    m_program.reset();
    m_server.reset();
}

TMDIChild *TestKeys::openInPage(const QByteArray &path)
{
    TMDIChild *page = newPage(frame());
    if (!typeAddress(page, m_server->url(QString::fromLatin1(path)), engineTimeout))
        return nullptr;
    QWebEngineView *view = page->browser()->view();
    clickElement(view, QStringLiteral("go"));
    if (!waitFor([view] { return QApplication::focusWidget() == view->focusProxy(); }))
        return nullptr;
    return page;
}

void TestKeys::pageHasTheKeyFirst_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<Route>("route");
    for (const auto &[name, route] :
         { std::pair { "widget", Route::Widget }, std::pair { "window", Route::Window } }) {
        QTest::addRow("Ctrl+O kept, to the %s", name) << Qt::Key_O << true << route;
        QTest::addRow("Ctrl+O left, to the %s", name) << Qt::Key_O << false << route;
        QTest::addRow("Ctrl+N kept, to the %s", name) << Qt::Key_N << true << route;
        QTest::addRow("Ctrl+N left, to the %s", name) << Qt::Key_N << false << route;
    }
}

void TestKeys::pageHasTheKeyFirst()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, cancelled);
    QFETCH(Route, route);
    m_server->route("keys", [cancelled](const Request &) {
        return Reply::html(keysPage("Keys", cancelled ? "on" : ""));
    });
    TMDIChild *page = openInPage("keys");
    QVERIFY(page);
    const QString letter = key == Qt::Key_O ? QStringLiteral("o") : QStringLiteral("n");
    ModalAnswerer answerer;

    press(key, Qt::ControlModifier, route);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, QStringLiteral("seen"))
                                 .toStringList()
                                 .contains(QLatin1String("Ctrl+") + letter),
                             engineTimeout);
    AnswerTime answerTime;
    if (cancelled) {
        // The page has answered; nothing may come of the key even once it could be late.
        QVERIFY(answerTime.waitOut());
        QVERIFY(answerer.flush());
        QCOMPARE(answerer.names(), QStringList());
        QCOMPARE(frame().pageWindowCount(), 1);
    } else if (key == Qt::Key_O) {
        QTRY_COMPARE_WITH_TIMEOUT(answerer.names(), QStringList { QStringLiteral("OpenDialog") },
                                  engineTimeout);
        QCOMPARE(frame().pageWindowCount(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
        // Once only, even after the time a page has to answer.
        QVERIFY(answerTime.waitOut());
        QCOMPARE(frame().pageWindowCount(), 2);
    }
}

void TestKeys::hungPageLeavesTheKeys()
{
    m_server->route("hang", [](const Request &) {
        return Reply::html(keysPage("Hang", "on", "document.title = 'Stuck'; while (true) {}"));
    });
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, m_server->url(QStringLiteral("hang")), engineTimeout));
    QWebEngineView *view = page->browser()->view();
    clickElement(view, QStringLiteral("go"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view->focusProxy(), engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Stuck"), engineTimeout);
    // The script no longer answers anything.
    QCOMPARE(kelvane::test::evaluate(page->browser()->page(), QStringLiteral("1"), 3000),
             QVariant(QStringLiteral("(no answer)")));

    press(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
    // The browser keys too: F11 puts the frame full screen, and back.
    QVERIFY(focusPage(page));
    press(Qt::Key_F11);
    QTRY_VERIFY_WITH_TIMEOUT(frame().isPageFullScreen(), engineTimeout);
    press(Qt::Key_F11);
    QTRY_VERIFY_WITH_TIMEOUT(!frame().isPageFullScreen(), engineTimeout);
    QCOMPARE(frame().pageWindowCount(), 2);

    // The stuck process goes before the windows do.
    const qint64 pid = page->browser()->page()->renderProcessPid();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
}

void TestKeys::newSurfaceIsFollowed()
{
    m_server->route("keys", [](const Request &) { return Reply::html(keysPage("Keys", "o")); });
    TMDIChild *page = openInPage("keys");
    QVERIFY(page);
    QWebEngineView *view = page->browser()->view();
    const QPointer<QWidget> first = view->focusProxy();
    const qint64 firstProcess = page->browser()->page()->renderProcessPid();

    // Another site gets another render process, and the view another surface.
    const QString elsewhere = QStringLiteral("http://localhost:%1/keys").arg(m_server->port());
    QVERIFY(typeAddress(page, elsewhere, engineTimeout));
    QTRY_VERIFY_WITH_TIMEOUT(page->browser()->page()->renderProcessPid() != firstProcess,
                             engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() && view->focusProxy() != first, engineTimeout);
    clickElement(view, QStringLiteral("go"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view->focusProxy(), engineTimeout);

    ModalAnswerer answerer;
    press(Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(
        evaluate(page, QStringLiteral("seen")).toStringList().contains(QStringLiteral("Ctrl+o")),
        engineTimeout);
    QVERIFY(AnswerTime().waitOut());
    QVERIFY(answerer.flush());
    QCOMPARE(answerer.names(), QStringList());
    QVERIFY(focusPage(page));
    // What the page leaves alone still reaches the frame.
    press(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
}

void TestKeys::refreshKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("pastTheCache");
    QTest::newRow("F5") << Qt::Key_F5 << Qt::KeyboardModifiers() << false;
    QTest::newRow("Ctrl+R") << Qt::Key_R << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+F5") << Qt::Key_F5 << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+R") << Qt::Key_R
                                  << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                  << true;
}

void TestKeys::refreshKeys()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, pastTheCache);
    m_server->route("page", [](const Request &) {
        return Reply::html(keysPage("Page", "") + "<img src=\"picture.svg\">");
    });
    // Good for a day: only a reload past the cache asks for it again.
    m_server->route("picture.svg", [](const Request &) {
        Reply reply = Reply::html("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                  "height=\"8\"/>");
        reply.headers = "Content-Type: image/svg+xml\r\nCache-Control: max-age=86400\r\n";
        return reply;
    });
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("picture.svg"), 1, engineTimeout);
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);

    press(key, modifiers);
    QVERIFY(done.wait(engineTimeout));
    QCOMPARE(m_server->count("page"), 2);
    QCOMPARE(m_server->count("picture.svg"), pastTheCache ? 2 : 1);
}

void TestKeys::backAndForward()
{
    m_server->route("one", [](const Request &) { return Reply::html(keysPage("One", "")); });
    m_server->route("two", [](const Request &) { return Reply::html(keysPage("Two", "")); });
    TMDIChild *page = openInPage("one");
    QVERIFY(page);
    QVERIFY(typeAddress(page, m_server->url(QStringLiteral("two")), engineTimeout));
    QWebEngineView *view = page->browser()->view();
    clickElement(view, QStringLiteral("go"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view->focusProxy(), engineTimeout);

    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(addressBox(page)->currentText(), m_server->url(QStringLiteral("one")),
                              engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("One"), engineTimeout);
    press(Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(addressBox(page)->currentText(), m_server->url(QStringLiteral("two")),
                              engineTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Two"), engineTimeout);
}

void TestKeys::addressKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+L") << Qt::Key_L << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("F6") << Qt::Key_F6 << Qt::KeyboardModifiers();
    QTest::newRow("Alt+D") << Qt::Key_D << Qt::KeyboardModifiers(Qt::AltModifier);
}

void TestKeys::addressKeys()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    QLineEdit *box = addressBox(page)->lineEdit();

    press(key, modifiers);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), addressBox(page), engineTimeout);
    QCOMPARE(box->selectedText(), m_server->url(QStringLiteral("page")));
}

void TestKeys::escapeStopsALoad_data()
{
    QTest::addColumn<bool>("fromThePage");
    QTest::newRow("in the page") << true;
    QTest::newRow("in the address box") << false;
}

void TestKeys::escapeStopsALoad()
{
    QFETCH(bool, fromThePage);
    m_server->route("slow", [](const Request &) {
        // Nothing comes: the page on show stays until the load is given up.
        Reply reply;
        reply.silent = true;
        return reply;
    });
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    QWebEnginePage *web = page->browser()->page();
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    if (fromThePage) {
        web->runJavaScript(QStringLiteral("location.href = 'slow'"));
    } else {
        addressBox(page)->setEditText(m_server->url(QStringLiteral("slow")));
        QTest::keyClick(addressBox(page), Qt::Key_Return);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->held(), 1, engineTimeout);
    QVERIFY(web->isLoading());
    QWidget *focus = fromThePage ? page->browser()->view()->focusProxy() : addressBox(page);
    focus->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), focus, engineTimeout);

    press(Qt::Key_Escape);
    QVERIFY(done.wait(engineTimeout));
    QVERIFY(!web->isLoading());
    if (!fromThePage)
        return;
    // It was the program's; once nothing loads, Escape is the page's again.
    QCOMPARE(evaluate(page, QStringLiteral("seen")).toStringList(), QStringList());
    press(Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("seen")).toStringList(),
                              QStringList { QStringLiteral("Escape") }, engineTimeout);
}

void TestKeys::findKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+F") << Qt::Key_F << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("F3") << Qt::Key_F3 << Qt::KeyboardModifiers();
    QTest::newRow("Shift+F3") << Qt::Key_F3 << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void TestKeys::findKeys()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    QVERIFY(!page->findBar()->isVisible());
    press(key, modifiers);
    QTRY_VERIFY_WITH_TIMEOUT(page->findBar()->isVisible(), engineTimeout);
}

void TestKeys::findKeysStep()
{
    m_server->route("page", [](const Request &) {
        return Reply::html(keysPage("Page", "") + "<p>lemon</p><p>lemon</p><p>lemon</p>");
    });
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(page->findBar()->isVisible(), engineTimeout);
    auto *count = page->findBar()->findChild<QLabel *>(QStringLiteral("FindCount"));
    QVERIFY(count);
    auto *field = page->findBar()->findChild<QLineEdit *>(QStringLiteral("FindField"));
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("lemon"));
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("1 из 3"), engineTimeout);
    // From the find field, and from the page once the focus is back there.
    press(Qt::Key_F3);
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("2 из 3"), engineTimeout);
    QVERIFY(focusPage(page));
    press(Qt::Key_F3);
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("3 из 3"), engineTimeout);
    press(Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("2 из 3"), engineTimeout);
}

void TestKeys::printKey()
{
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    const auto printDialog = [this]() -> QDialog * {
        for (QDialog *dialog : frame().findChildren<QDialog *>()) {
            if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Печать"))
                return dialog;
        }
        return nullptr;
    };
    press(Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(printDialog(), engineTimeout);
    printDialog()->reject();
    QTRY_VERIFY(!printDialog());
}

void TestKeys::zoomSteps_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::newRow("100") << 100.0 << 110 << 90;
    QTest::newRow("the smallest") << 25.0 << 33 << 25;
    QTest::newRow("the largest") << 500.0 << 500 << 400;
    QTest::newRow("33, as the engine holds it") << 100 / 3.0 << 50 << 25;
    QTest::newRow("between steps") << 105.0 << 110 << 100;
    QTest::newRow("below all") << 10.0 << 25 << 25;
}

void TestKeys::zoomSteps()
{
    QFETCH(double, percent);
    QFETCH(int, up);
    QFETCH(int, down);
    QCOMPARE(PageZoom::stepUp(percent), up);
    QCOMPARE(PageZoom::stepDown(percent), down);
}

void TestKeys::zoomKeys()
{
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    QWebEnginePage *web = page->browser()->page();
    auto *badge = page->findChild<QLabel *>(QStringLiteral("ZoomBadge"));
    QVERIFY(badge);
    QVERIFY(!badge->isVisible());

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int percent;
    } steps[] = {
        { Qt::Key_Plus, Qt::ControlModifier, 110 },
        { Qt::Key_Equal, Qt::ControlModifier, 125 },
        { Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 150 },
        // The main keyboard's "+" is Shift and "=" on US and Russian layouts alike.
        { Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 175 },
        { Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, 200 },
        { Qt::Key_Minus, Qt::ControlModifier, 175 },
        { Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 150 },
        { Qt::Key_0, Qt::ControlModifier, 100 },
        { Qt::Key_Minus, Qt::ControlModifier, 90 },
    };
    for (const auto &step : steps) {
        press(step.key, step.modifiers);
        QTRY_COMPARE_WITH_TIMEOUT(qRound(web->zoomFactor() * 100), step.percent, engineTimeout);
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("%1 %").arg(step.percent));
        QVERIFY(page->browser()->view()->geometry().contains(badge->geometry()));
    }
    // The page itself is drawn larger or smaller.
    QTRY_COMPARE_WITH_TIMEOUT(
        qRound(evaluate(page, QStringLiteral("window.devicePixelRatio")).toDouble() * 100), 90,
        engineTimeout);
    // Shown for a moment only; the status bar keeps its one panel.
    QTRY_VERIFY_WITH_TIMEOUT(!badge->isVisible(), engineTimeout);
    QCOMPARE(page->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))
                 ->findChildren<QLabel *>()
                 .size(),
             1);
}

void TestKeys::zoomIsKeptAcrossNavigation()
{
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    TMDIChild *other = openInPage("page");
    QVERIFY(other);
    QWebEnginePage *web = page->browser()->page();
    QVERIFY(focusPage(page));
    press(Qt::Key_Plus, Qt::ControlModifier);
    press(Qt::Key_Plus, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(web->zoomFactor() * 100), 125, engineTimeout);

    // The same site in the other window keeps its own zoom.
    QCOMPARE(qRound(other->browser()->page()->zoomFactor() * 100), 100);
    QCOMPARE(evaluate(other, QStringLiteral("window.devicePixelRatio")).toDouble(), 1.0);
    // Another page of the site, and another site (another render process).
    for (const QString &address :
         { m_server->url(QStringLiteral("page?again")),
           QStringLiteral("http://localhost:%1/page").arg(m_server->port()) }) {
        QVERIFY(typeAddress(page, address, engineTimeout));
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(page, QStringLiteral("window.devicePixelRatio")).toDouble(), 1.25,
            engineTimeout);
        QCOMPARE(qRound(web->zoomFactor() * 100), 125);
    }
    // Back, too.
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    QVERIFY(focusPage(page));
    press(Qt::Key_Left, Qt::AltModifier);
    QVERIFY(done.wait(engineTimeout));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("window.devicePixelRatio")).toDouble(),
                              1.25, engineTimeout);
    QCOMPARE(evaluate(other, QStringLiteral("window.devicePixelRatio")).toDouble(), 1.0);
}

void TestKeys::fullScreen_data()
{
    QTest::addColumn<Qt::Key>("back");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("F11, from a normal window") << Qt::Key_F11 << false;
    QTest::newRow("Escape, from a normal window") << Qt::Key_Escape << false;
    QTest::newRow("F11, from a maximised window") << Qt::Key_F11 << true;
}

void TestKeys::fullScreen()
{
    QFETCH(Qt::Key, back);
    QFETCH(bool, maximised);
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    if (maximised)
        page->showMaximized();
    else
        page->setGeometry(20, 30, 500, 300);
    QVERIFY(focusPage(page));
    const Qt::WindowStates frameState = frame().windowState();
    const QRect frameGeometry = frame().geometry();
    const Qt::WindowStates pageState = page->windowState();
    const QRect pageGeometry = page->geometry();
    auto *toolBar = page->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    auto *statusBar = page->findChild<QStatusBar *>(QStringLiteral("StatusBar1"));
    QVERIFY(toolBar->isVisible() && statusBar->isVisible() && frame().menuBar()->isVisible());

    press(Qt::Key_F11);
    QTRY_VERIFY_WITH_TIMEOUT(frame().isFullScreen(), engineTimeout);
    QCOMPARE(QApplication::focusWidget(), page->browser()->view()->focusProxy());
    QVERIFY(page->isMaximized());
    QVERIFY(!toolBar->isVisible());
    QVERIFY(!statusBar->isVisible());
    QVERIFY(!frame().menuBar()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->view()->window()->geometry(),
                              frame().screen()->geometry(), engineTimeout);
    // The frame's own keys still act with its menu bar hidden.
    {
        ModalAnswerer answerer;
        press(Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.names(), QStringList { QStringLiteral("OpenDialog") },
                                  engineTimeout);
    }
    QVERIFY(focusPage(page));

    press(back);
    QTRY_VERIFY_WITH_TIMEOUT(!frame().isFullScreen(), engineTimeout);
    QCOMPARE(frame().windowState(), frameState);
    QTRY_COMPARE_WITH_TIMEOUT(frame().geometry(), frameGeometry, engineTimeout);
    QCOMPARE(page->windowState(), pageState);
    QCOMPARE(page->geometry(), pageGeometry);
    QVERIFY(toolBar->isVisible() && statusBar->isVisible() && frame().menuBar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), page->browser()->view()->focusProxy());

    // Escape, once back, is the page's again.
    press(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(
        evaluate(page, QStringLiteral("seen")).toStringList().contains(QStringLiteral("Escape")),
        engineTimeout);
    QVERIFY(!frame().isFullScreen());
}

void TestKeys::closedWhileFullScreen()
{
    TMDIChild *other = newPage(frame());
    TMDIChild *page = openInPage("page");
    QVERIFY(page);
    const Qt::WindowStates frameState = frame().windowState();
    press(Qt::Key_F11);
    QTRY_VERIFY_WITH_TIMEOUT(frame().isFullScreen(), engineTimeout);

    page->close();
    QTRY_VERIFY_WITH_TIMEOUT(!frame().isFullScreen(), engineTimeout);
    QCOMPARE(frame().windowState(), frameState);
    QVERIFY(frame().menuBar()->isVisible());
    QCOMPARE(frame().pageWindows(), QList<TMDIChild *> { other });
    QVERIFY(other->findChild<QToolBar *>(QStringLiteral("ToolBar1"))->isVisible());

    // The program ending while a window is full screen: the window goes with the frame,
    // and hands nothing back to it (the sanitizer build sees a call on a half-gone frame).
    press(Qt::Key_F11);
    QTRY_VERIFY_WITH_TIMEOUT(frame().isFullScreen(), engineTimeout);
    QPointer<TMDIChild> last(other);
    m_program->closeWindows();
    QVERIFY(last.isNull());
}

KELVANE_PROGRAM_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
