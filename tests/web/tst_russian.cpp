#include "browser/browser.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "frame/mainform.h"
#include "page/window/pagemenu.h"
#include "page/window/pagewindow.h"

#include "support/files.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/webserver.h"
#include "support/widgets.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace kelvane;
using namespace kelvane::test;

namespace {

// Something for each kind of menu the engine offers: the page, a link, a picture, a field.
const QByteArray menuPage = "<!doctype html><title>Меню</title><body style='margin:0'>"
                            "<div id=blank style='height:100px'></div>"
                            "<p><a id=link href='/target'>Ссылка</a></p>"
                            "<p><img id=image src='/picture.png' width=60 height=40></p>"
                            "<p><input id=field value='Поле'></p>"
                            "<p id=words>Выделенные слова</p></body>";

QByteArray picture()
{
    // The size matches the width and height of the img element in menuPage.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so "PNG" must be given.
    image.save(&buffer, "PNG");
    return buffer.data();
}

void addRoutes(WebServer &server)
{
    server.route("menu", [](const Request &) { return Reply::html(menuPage); });
    server.route("target", [](const Request &) {
        return Reply::html("<!doctype html><title>Цель</title><p>Цель ссылки");
    });
    server.route("picture.png",
                 [](const Request &) { return Reply::typed("image/png", picture()); });
}

// A loopback port where nobody listens. The port is held, bound without listening, for the
// whole run: a port given back could go to another test's server running meanwhile, whose
// answer would show in place of the engine's error page.
quint16 closedPort()
{
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            qFatal("no loopback port to hold");
        return quint16(ntohs(address.sin_port));
    }();
    return port;
}

// What the page shows, once it shows anything.
QString shownText(QWebEnginePage *page)
{
    QString text;
    waitFor([&] {
        // The script may run before the document has a body, hence the test for null. Each poll
        // overwrites the text, so the caller gets the last one read, which is empty if nothing
        // ever appeared.
        text = evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                   .toString();
        return !text.trimmed().isEmpty();
    });
    return text;
}

// Whether the text is Russian: Cyrillic, and no Latin letter once the words allowed are out.
bool isRussian(QString text, const QString &allowed)
{
    // The allowed part is a regular expression, and the text is a copy, so the caller's string
    // stays whole. With \bPDF\b, "Сохранить как PDF..." becomes "Сохранить как ...", which passes;
    // without it the letters P, D and F would fail the entry.
    if (!allowed.isEmpty())
        text.remove(QRegularExpression(allowed));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    // Requiring a Cyrillic letter makes an empty text, or one of digits alone, fail too.
    return !text.contains(latin) && text.contains(cyrillic);
}

// The entries a menu shows, its lines left out.
QStringList entriesOf(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions()) {
        // Hidden actions stay in the menu's list, so they are skipped to give what the user sees.
        // The order is kept, since menuEntries compares it.
        if (action->isVisible() && !action->isSeparator())
            out << action->text();
    }
    return out;
}

QAction *entryNamed(const QMenu *menu, const QString &text)
{
    // The match is exact, dots included, and the first one wins; null means no such entry.
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Right-clicks the element with this id as the user does, and returns the menu while it
// is shown; none when no menu came up.
QMenu *menuAt(QWebEngineView *view, const QString &id)
{
    const QPoint at = centreOf(view->page(), id);
    // The view hands its input to an inner widget, its focus proxy, so the click has to go there
    // and not to the view itself.
    QWidget *surface = view->focusProxy();
    if (at.isNull() || !surface)
        return nullptr;
    QTest::mouseClick(surface, Qt::RightButton, {}, at);
    QMenu *menu = nullptr;
    // The menu comes up some time after the click. A popup that is not a QMenu casts to null and
    // the wait goes on.
    waitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return menu;
}

// Clicks the entry of the menu shown, as the user does.
void choose(QMenu *menu, const QString &text)
{
    QAction *entry = entryNamed(menu, text);
    // A failed check returns from this function only, so callers look at currentTestFailed before
    // they go on.
    QVERIFY2(entry, qPrintable(text));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    // Waiting until the popup is gone keeps the next menuAt from picking up this old menu.
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

} // namespace

class TestRussian : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void engineErrorPages_data();
    void engineErrorPages();
    void menuEntries_data();
    void menuEntries();
    void openLinkInNewWindow();
    void ourEntriesCallTheCommands();

private:
    TMainForm &frame() { return m_program->frame(); }

    std::unique_ptr<Program> m_program;
    std::unique_ptr<WebServer> m_server;
    // Lives as long as the test object, so the _data functions can use it. They run outside init
    // and cleanup, when m_server is null.
    QTemporaryDir m_dir;
};

void TestRussian::init()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<WebServer>();
    addRoutes(*m_server);
    m_program = std::make_unique<Program>(QByteArray());
    QVERIFY(m_program->start());
}

void TestRussian::cleanup()
{
    // A test that stopped halfway can leave its menu open; it is closed while its windows still
    // exist.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // The program goes before the server, so no page outlives the server it loads from.
    m_program.reset();
    m_server.reset();
}

// The engine's own pages speak the program's Russian whatever the system's locale (these
// tests run under the one they are given, C.UTF-8 in CTest's); only the error's code stays.
void TestRussian::engineErrorPages_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("heading");

    QTest::newRow("refused connection") << QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())
                                        << QStringLiteral("Не удается получить доступ к сайту");
    // Nothing creates this file: the only one written to the directory is menu.html.
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("нет такого.html"))
                                  << QStringLiteral("Не удалось получить доступ к файлу");
}

void TestRussian::engineErrorPages()
{
    QFETCH(QString, address);
    QFETCH(QString, heading);

    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, address, engineTimeout));
    const QString text = shownText(page->browser()->page());
    QVERIFY2(text.contains(heading), qPrintable(text));
    QVERIFY2(isRussian(text, QStringLiteral("\\bERR_[A-Z_]+\\b")), qPrintable(text));
}

// Every menu in Russian; no tabs, no developer tools; the print commands on the page's own
// menu only; no source window where a page from disk may not open one.
void TestRussian::menuEntries_data()
{
    // A row holds a flag and not an address, because the server and its port exist only once init
    // has run.
    QTest::addColumn<bool>("fromDisk");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("selected"); // the element's text selected first
    QTest::addColumn<QStringList>("entries");

    // These four open the page, link and image menus; the field and the selection have menus
    // without them. The lists are compared whole, so order counts.
    const QStringList pageEntries { "Назад", "Вперёд", "Перезагрузить", "Сохранить страницу" };
    QTest::newRow("page") << false << "blank" << false
                          << pageEntries
            + QStringList { "Исходный код страницы", "Печать...", "Сохранить как PDF..." };
    QTest::newRow("page from disk")
        << true << "blank" << false
        << pageEntries + QStringList { "Печать...", "Сохранить как PDF..." };
    QTest::newRow("link") << false << "link" << false
                          << pageEntries
            + QStringList { "Открыть ссылку в новом окне", "Сохранить ссылку",
                            "Скопировать адрес ссылки" };
    QTest::newRow("image") << false << "image" << false
                           << pageEntries
            + QStringList { "Сохранить изображение", "Скопировать изображение",
                            "Скопировать адрес изображения" };
    QTest::newRow("text field") << false << "field" << false
                                << QStringList { "Отменить",    "Повторить",
                                                 "Вырезать",    "Копировать",
                                                 "Вставить",    "Вставить с соответствием стилю",
                                                 "Выделить всё" };
    QTest::newRow("selected text") << false << "words" << true << QStringList { "Копировать" };
}

void TestRussian::menuEntries()
{
    QFETCH(bool, fromDisk);
    QFETCH(QString, id);
    QFETCH(bool, selected);
    QFETCH(QStringList, entries);

    TMDIChild *page = newPage(frame());
    QString address = m_server->url(QStringLiteral("menu"));
    if (fromDisk) {
        address = m_dir.filePath(QStringLiteral("menu.html"));
        QVERIFY(writeFile(address, menuPage));
    }
    QVERIFY(typeAddress(page, address, engineTimeout));
    if (selected) {
        const QString select =
            QStringLiteral("getSelection().selectAllChildren(document.getElementById('%1'));"
                           " getSelection().toString()")
                .arg(id);
        QVERIFY(!evaluate(page->browser()->page(), select).toString().isEmpty());
    }
    QMenu *menu = menuAt(page->browser()->view(), id);
    QVERIFY(menu);
    const QStringList shown = entriesOf(menu);
    for (const QString &entry : shown) {
        QVERIFY2(isRussian(entry, QStringLiteral("\\bPDF\\b")), qPrintable(entry));
        QVERIFY2(!entry.contains(QStringLiteral("вкладк")), qPrintable(entry));
    }
    QWebEnginePage *engine = page->browser()->page();
    for (const auto action :
         { QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewBackgroundTab,
           QWebEnginePage::InspectElement })
        QVERIFY(!menu->actions().contains(engine->action(action)));
    QCOMPARE(shown, entries);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// There are no tabs: the engine's "new window" entry opens the link in a new page window of
// the frame, as a click on a link that asks for a new window does.
void TestRussian::openLinkInNewWindow()
{
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, m_server->url(QStringLiteral("menu")), engineTimeout));
    QMenu *menu = menuAt(page->browser()->view(), QStringLiteral("link"));
    QVERIFY(menu);
    choose(menu, QStringLiteral("Открыть ссылку в новом окне"));
    if (QTest::currentTestFailed())
        return;

    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, engineTimeout);
    TMDIChild *opened = nullptr;
    for (TMDIChild *window : frame().pageWindows()) {
        if (window != page)
            opened = window;
    }
    QVERIFY(opened);
    const QString target = m_server->url(QStringLiteral("target"));
    QTRY_COMPARE_WITH_TIMEOUT(opened->browser()->page()->title(), QStringLiteral("Цель"),
                              engineTimeout);
    QCOMPARE(opened->browser()->page()->url(), QUrl(target));
    QTRY_COMPARE_WITH_TIMEOUT(addressBox(opened)->currentText(), target, engineTimeout);
    // The window the link was in stays where it was.
    QCOMPARE(page->browser()->page()->url(), QUrl(m_server->url(QStringLiteral("menu"))));
    QCOMPARE(m_server->count("target"), 1);
}

// "Печать..." and "Сохранить как PDF..." run the commands the page window gives, once the
// menu has gone.
void TestRussian::ourEntriesCallTheCommands()
{
    kelvane::Browser owner;
    TWebBrowser browser;
    browser.resize(400, 300);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QStringList called;
    PageMenu menu(&browser,
                  { [&] {
                       called << QStringLiteral("print");
                       QVERIFY(!QApplication::activePopupWidget());
                   },
                    [&] {
                        called << QStringLiteral("pdf");
                        QVERIFY(!QApplication::activePopupWidget());
                    },
                    {} },
                  nullptr);
    QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
    browser.Navigate(m_server->url(QStringLiteral("menu")));
    QVERIFY(loaded.wait(engineTimeout));

    QMenu *shown = menuAt(browser.view(), QStringLiteral("blank"));
    QVERIFY(shown);
    choose(shown, QStringLiteral("Печать..."));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(called, QStringList { "print" });
    shown = menuAt(browser.view(), QStringLiteral("blank"));
    QVERIFY(shown);
    choose(shown, QStringLiteral("Сохранить как PDF..."));
    QTRY_COMPARE(called, QStringList({ "print", "pdf" }));
}

KELVANE_PROGRAM_TEST_MAIN(TestRussian)
#include "tst_russian.moc"
