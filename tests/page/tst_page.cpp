#include "browser/webbrowser.h"
#include "core/codepage.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"
#include "text/textwindow.h"
#include "ui/messages.h"

#include "support/filedialogs.h"
#include "support/files.h"
#include "support/modals.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/webserver.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

using namespace kelvane;
using namespace kelvane::test;

namespace {

const QString fixtures = QStringLiteral(KELVANE_FIXTURES "/page");

QString fixture(const char *name)
{
    return QDir(fixtures).absoluteFilePath(QString::fromLatin1(name));
}

QStringList historyOf(TMDIChild *page)
{
    QStringList lines;
    for (const QByteArray &line : page->history().lines())
        lines << codepage::decode(line);
    return lines;
}

QStringList bookmarksOf(TMDIChild *page)
{
    QStringList lines;
    for (const QByteArray &line : page->bookmarks().lines())
        lines << codepage::decode(line);
    return lines;
}

QString bookmarkFile()
{
    return kelvane::BookmarkFile::defaultFileName();
}

// Answers every modal window that opens while it lives: a file dialog is given
// the name and accepted (and cancelled if it stays open), a message box is
// closed with Enter.
class Modals
{
public:
    explicit Modals(const QString &fileName = QString())
        : m_answerer({}, [fileName](QWidget *modal) {
              if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                  fileNameEdit(dialog)->setText(fileName);
              QTest::keyClick(modal, Qt::Key_Return);
          })
    {
    }

    // What the user was shown: each message box's text, any other modal by its name
    // (a file dialog only when it stayed open).
    QStringList shown() const
    {
        QStringList out;
        for (const SeenModal &modal : m_answerer.seen()) {
            if (modal.message)
                out << modal.text;
            else if (modal.type != QLatin1String("QFileDialog"))
                out << modal.name;
            if (modal.stayedOpen)
                out << QStringLiteral("(the dialog stays open)");
        }
        return out;
    }

private:
    ModalAnswerer m_answerer;
};

// The addresses of the navigation starts that a spy on BeforeNavigate2 caught, in order.
QStringList addressesOf(const QSignalSpy &starts)
{
    QStringList addresses;
    for (const QList<QVariant> &start : starts)
        addresses << start.value(0).toString();
    return addresses;
}

QAction *actionOf(QObject *owner, const char *name)
{
    return child<QAction>(owner, name);
}

// A caption and the status bar show an address of up to 2,048 characters whole.
QString shortened(const QString &address)
{
    return address.size() > 2048 ? address.left(2048) + QChar(0x2026) : address;
}

QString caption(const QString &address)
{
    return QLatin1String("Kelvane '") + shortened(address) + QLatin1Char('\'');
}

// Drags the bookmark panel's bar of page by dx and lets it go, or presses Escape first
// (cancel). While it moves, a line follows the mouse, standing where the panel would end:
// lineAt pixels from the panel's left.
void dragSplitter(TMDIChild *page, int dx, int lineAt, bool cancel = false)
{
    auto *list = child<QListView>(page, "ListBox1");
    auto *splitter = child<QWidget>(page, "Splitter1");
    const int y = splitter->height() / 2;
    const int before = list->width();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(3, y));
    // Let go whatever fails below, so that the next drag starts afresh.
    const auto letGo =
        qScopeGuard([&] { QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(3 + dx, y)); });
    QMouseEvent move(QEvent::MouseMove, QPointF(3 + dx, y),
                     splitter->mapToGlobal(QPointF(3 + dx, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    // The panel keeps its width until the bar is let go.
    auto *line = page->findChild<QWidget *>(QStringLiteral("SplitterLine"));
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->x() - list->x(), lineAt);
    QCOMPARE(list->width(), before);
    if (cancel) {
        // Escape goes where a key would: to the widget that has the keyboard.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!line->isVisible());
    }
}

// The ways a user pastes into the address box, each given the text to paste: the keys,
// the box's edit menu, and where the desktop has a selection, its middle click.
struct PasteWay
{
    QString name;
    std::function<void(const QString &)> paste;
};

QList<PasteWay> pasteWays(QComboBox *box)
{
    QLineEdit *edit = box->lineEdit();
    const auto clipboard = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    QList<PasteWay> ways {
        { QStringLiteral("Ctrl+V"),
          [=](const QString &text) {
              clipboard(text);
              QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
          } },
        { QStringLiteral("Shift+Insert"),
          [=](const QString &text) {
              clipboard(text);
              QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
          } },
        { QStringLiteral("edit menu"),
          [=](const QString &text) {
              clipboard(text);
              // The box's edit menu, answered by its "Paste".
              QTimer::singleShot(0, [] {
                  auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                  QVERIFY(menu);
                  const auto actions = menu->actions();
                  for (QAction *action : actions) {
                      if (action->text().startsWith(QStringLiteral("В&ставить")))
                          action->trigger();
                  }
                  menu->close();
              });
              QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                      edit->mapToGlobal(QPoint(5, 5)));
              QApplication::sendEvent(edit, &event);
          } },
    };
    if (QGuiApplication::clipboard()->supportsSelection())
        ways.append({ QStringLiteral("middle click"), [=](const QString &text) {
                         QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
                         // At the cursor, where the keys would paste too.
                         const QPoint at =
                             edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
                         QTest::mouseClick(edit, Qt::MiddleButton, {}, at);
                     } });
    return ways;
}

} // namespace

class TestPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newWindowsAreNumbered();
    void toolbarLayout_data();
    void toolbarLayout();
    void narrowWindowKeepsTheAddressBox_data();
    void narrowWindowKeepsTheAddressBox();
    void openFromDisk();
    void openNameThatIsNoFile_data();
    void openNameThatIsNoFile();
    void newWindowTitleNamingAFile();

    void historyKeepsOneEntryPerAddress();
    void historyIgnoresCase_data();
    void historyIgnoresCase();
    void heldNavigationIsDrawn();
    void framesAreNavigationsToo();
    void windowNamesThePageShown_data();
    void windowNamesThePageShown();
    void windowNamesOnlyWhatItShows_data();
    void windowNamesOnlyWhatItShows();
    void typedTextOutlivesAnEmptyEnd();
    void credentialsAreNeverShown();
    void reversingNameShownEscaped();
    void hugeAddressesFromThePage();
    void frameFloodIsBoundedAndEndsWithThePage();
    void hoveredLinkShowsItsAddress_data();
    void hoveredLinkShowsItsAddress();
    void statusFollowsTheLoad();
    void enterInTheAddressBox();
    void localQueryAndFragmentKept_data();
    void localQueryAndFragmentKept();
    void inlineCompletion();
    void pastedTextEndsAtLineBreak();
    void pastedScriptLosesItsScheme();
    void toolbarCommands();
    void pageMenuCommands();
    void linkToNewWindow();
    void frameHintsReachActivePage();
    void closedWindowIsDestroyed();

    void bookmarkAddReplacesAndSorts();
    void bookmarkRemoveAndActivation();
    void bookmarkRemoveSelectsNone();
    void bookmarkRemoveAll();
    void bookmarkClicks();
    void bookmarkPanelToggle();
    void splitterEdges_data();
    void splitterEdges();
    void bookmarkAddFailure();

    void badInput_data();
    void badInput();
    void typedTextGivesWayToNavigation();
    void toolbarFailuresAreSilent_data();
    void toolbarFailuresAreSilent();
    void accessibleNames();
    void windowCommandsOnPageWindows();
    void mdiKeys();
    void keysInsideThePage();
    void activationRule();
    void textCommandsTakeTheAddressBox();

private:
    std::unique_ptr<Program> m_program;
    TMainForm &frame() { return m_program->frame(); }
    void start(const QByteArray &config);
};

void TestPage::start(const QByteArray &config)
{
    m_program.reset(); // back to the first directory before the next one is entered
    m_program = std::make_unique<Program>(config);
    QVERIFY(m_program->start());
}

void TestPage::init()
{
    QFile::remove(bookmarkFile());
    start("homepage=" + fixture("a.html").toUtf8() + "\r\n");
}

void TestPage::cleanup()
{
    m_program.reset();
    QFile::remove(bookmarkFile());
}

void TestPage::newWindowsAreNumbered()
{
    TMDIChild *first = newPage(frame());
    QCOMPARE(first->windowTitle(), QStringLiteral("Kelvane 1"));
    // The first activation puts the focus in the address box.
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(first));
    QCOMPARE(addressBox(first)->currentText(), QStringLiteral("http://"));
    QCOMPARE(first->history().count(), 0);

    TMDIChild *second = newPage(frame());
    QCOMPARE(second->windowTitle(), QStringLiteral("Kelvane 2"));
    QCOMPARE(frame().pageWindowCount(), 2);

    // The number counts the windows that exist; it is no running serial.
    QPointer<TMDIChild> gone(first);
    first->close();
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(newPage(frame())->windowTitle(), QStringLiteral("Kelvane 2"));
    QVERIFY(frame().findChild<QAction *>(QStringLiteral("WindowCascade1"))->isEnabled());
}

void TestPage::toolbarLayout_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("toolbarHeight");
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<bool>("captions");

    QTest::newRow("captions") << QByteArray("showcaptions=1\r\n") << 40 << 36 << true;
    QTest::newRow("no setting") << QByteArray("homepage=x\r\n") << 40 << 36 << true;
    QTest::newRow("ShowCaptions=0") << QByteArray("ShowCaptions=0\r\n") << 27 << 25 << false;
    QTest::newRow("value with a space") << QByteArray("showcaptions=0 \r\n") << 40 << 36 << true;
    QTest::newRow("name with a space") << QByteArray("showcaptions =0\r\n") << 40 << 36 << true;
}

void TestPage::toolbarLayout()
{
    QFETCH(QByteArray, config);
    QFETCH(int, toolbarHeight);
    QFETCH(int, buttonHeight);
    QFETCH(bool, captions);

    start(config);
    TMDIChild *page = newPage(frame());
    auto *bar = child<QToolBar>(page, "ToolBar1");
    QCOMPARE(bar->height(), toolbarHeight);
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu);

    struct Expect
    {
        const char *name;
        int left;
        int width;
        const char *caption;
    };
    const Expect buttons[] = {
        { "ToolButton9", 0, 29, "M" },          { "ToolButton1", 29, 56, "Назад" },
        { "ToolButton2", 85, 56, "Вперед" },    { "ToolButton3", 149, 56, "Стоп" },
        { "ToolButton4", 205, 56, "Обновить" }, { "ToolButton5", 269, 56, "Домой" },
    };
    for (const Expect &e : buttons) {
        auto *b = child<QToolButton>(page, e.name);
        const QRect r(b->mapTo(bar, QPoint(0, 0)), b->size());
        QCOMPARE(r.left(), e.left);
        QCOMPARE(r.width(), e.width);
        QCOMPARE(r.height(), buttonHeight);
        QCOMPARE(b->text(), QString::fromUtf8(e.caption));
        // Screen readers read the caption even when it is not shown.
        QCOMPARE(b->accessibleName(), QString::fromUtf8(e.caption));
        QCOMPARE(b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon, captions);
    }
    QComboBox *box = addressBox(page);
    QCOMPARE(box->mapTo(bar, QPoint(0, 0)).x(), 333);
    if (captions)
        QCOMPARE(box->mapTo(bar, QPoint(0, 0)).y(), 7);
    QCOMPARE(box->width(), 233);
    QCOMPARE(box->maxVisibleItems(), 8);
    auto *speed = child<QToolButton>(page, "SpeedButton1");
    QCOMPARE(speed->mapTo(bar, QPoint(0, 0)).x(), 566);
    QCOMPARE(speed->width(), 24);
    QCOMPARE(speed->text(), QStringLiteral("З"));
    QVERIFY(speed->font().bold());

    auto *list = child<QListView>(page, "ListBox1");
    QVERIFY(list->isHidden());
    QCOMPARE(list->width(), 169);
    QVERIFY(child<QWidget>(page, "Splitter1")->isHidden());
    QCOMPARE(child<QWidget>(page, "StatusBar1")->height(), 19);
}

void TestPage::narrowWindowKeepsTheAddressBox_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("roomForTheBox");

    // 0: the windows are tiled side by side in the frame; -1: the least a user drags to.
    QTest::newRow("300 px") << 1 << 300 << true;
    QTest::newRow("three tiled") << 3 << 0 << true;
    QTest::newRow("least width") << 1 << -1 << false;
}

void TestPage::narrowWindowKeepsTheAddressBox()
{
    QFETCH(int, windows);
    QFETCH(int, width);
    QFETCH(bool, roomForTheBox);

    QList<TMDIChild *> pages;
    for (int i = 0; i < windows; ++i)
        pages << newPage(frame());
    if (width > 0)
        pages.first()->resize(width, 360);
    else if (width < 0)
        pages.first()->resize(pages.first()->minimumSizeHint().width(), 360);
    else
        actionOf(&frame(), "WindowTileVertical1")->trigger();
    const QStringList buttons = { QStringLiteral("Назад"), QStringLiteral("Вперед"),
                                  QStringLiteral("Стоп"),  QStringLiteral("Обновить"),
                                  QStringLiteral("Домой"), QStringLiteral("Закладки") };

    for (TMDIChild *page : std::as_const(pages)) {
        QComboBox *box = addressBox(page);
        auto *bar = child<QToolBar>(page, "ToolBar1");
        QTRY_VERIFY2(box->isVisible(), qPrintable(page->windowTitle()));
        const QRect inWindow(box->mapTo(page, QPoint(0, 0)), box->size());
        QVERIFY2(page->rect().contains(inWindow),
                 qPrintable(QStringLiteral("%1: the box at %2 in %3 px")
                                .arg(page->windowTitle())
                                .arg(inWindow.x())
                                .arg(page->width())));
        QVERIFY(bar->rect().contains(QRect(box->mapTo(bar, QPoint(0, 0)), box->size())));
        // Narrowed, but not below the start of an address, where the window has the room.
        if (roomForTheBox)
            QVERIFY2(box->width() >= 120, qPrintable(QString::number(box->width())));
        // Each button the bar has no room for is in its "››" menu instead, and only those.
        auto *more = page->findChild<QToolButton *>(QStringLiteral("ToolBarMore"));
        QVERIFY(more && more->isVisible() && more->menu());
        Q_EMIT more->menu()->aboutToShow();
        QStringList onTheBar;
        QStringList inTheMenu;
        for (QToolButton *b : bar->findChildren<QToolButton *>()) {
            const QRect r(b->mapTo(page, QPoint(0, 0)), b->size());
            if (b->isVisible() && page->rect().contains(r) && buttons.contains(b->accessibleName()))
                onTheBar << b->accessibleName();
        }
        for (QAction *entry : more->menu()->actions())
            inTheMenu << entry->text();
        QCOMPARE(onTheBar.size() + inTheMenu.size(), buttons.size());
        for (const QString &name : buttons)
            QVERIFY2(onTheBar.contains(name) != inTheMenu.contains(name), qPrintable(name));
        QVERIFY(!inTheMenu.isEmpty());
        // The right-most go first, the bookmarks' button the very first.
        QCOMPARE(inTheMenu, buttons.mid(buttons.size() - inTheMenu.size()));
    }

    // The menu's entry does what its button does: the bookmarks' shows the panel.
    TMDIChild *page = pages.first();
    auto *more = child<QToolButton>(page, "ToolBarMore");
    auto *list = child<QListView>(page, "ListBox1");
    QVERIFY(!list->isVisible());
    Q_EMIT more->menu()->aboutToShow();
    more->menu()->actions().constLast()->trigger();
    QVERIFY(list->isVisible());

    // Ctrl+L takes the user to the box they see.
    frame().clientArea()->setActiveSubWindow(page);
    page->browser()->view()->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget())
                && !addressBox(page)->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(page));
    QVERIFY(addressBox(page)->isVisible());

    // Wide again, the bar is as it was designed.
    page->showNormal();
    page->resize(701, 359);
    QComboBox *box = addressBox(page);
    auto *bar = child<QToolBar>(page, "ToolBar1");
    QTRY_COMPARE(box->width(), 233);
    QTRY_VERIFY(!more->isVisible());
    QCOMPARE(box->mapTo(bar, QPoint(0, 0)).x(), 333);
    QCOMPARE(child<QToolButton>(page, "SpeedButton1")->mapTo(bar, QPoint(0, 0)).x(), 566);
    for (const char *name :
         { "ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5" }) {
        auto *b = child<QToolButton>(page, name);
        QVERIFY2(b->isVisible() && b->isEnabled(), name);
    }
}

void TestPage::openFromDisk()
{
    const QString path = fixture("a.html");
    QString titleWhenCreated;
    ModalAnswerer dialog({ ModalAnswerer::after([&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        QVERIFY(d);
        fileNameEdit(d)->setText(path);
    }) });
    connect(frame().clientArea(), &QMdiArea::subWindowActivated, this, [&](QMdiSubWindow *w) {
        if (w && titleWhenCreated.isEmpty())
            titleWhenCreated = w->windowTitle();
    });
    frame().findChild<QAction *>(QStringLiteral("FileOpen1"))->trigger();
    QCOMPARE(dialog.handled(), 1);
    TMDIChild *page = frame().pageWindows().value(0);
    QVERIFY(page);
    // Shown while its caption is still the design caption, then titled with the path...
    QCOMPARE(titleWhenCreated, QStringLiteral("MDI Child"));
    // ...and then with the address the navigation reports.
    QTRY_COMPARE(page->windowTitle(), QLatin1String("Kelvane '") + path + QLatin1Char('\''));
    QTRY_COMPARE(page->statusText(), QStringLiteral("Загруженно: ") + path);
    QCOMPARE(historyOf(page), QStringList { path });
}

void TestPage::openNameThatIsNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("нет такого.html");
    QTest::newRow("directory") << QStringLiteral("folder");
}

void TestPage::openNameThatIsNoFile()
{
    QFETCH(QString, name);
    QDir(m_program->dir()).mkdir(QStringLiteral("folder"));
    const QString path = QDir(m_program->dir()).absoluteFilePath(name);
    if (name == QLatin1String("folder")) {
        // The dialog opens a folder rather than return it; the title alone can name one.
        frame().CreatePageWindow(path);
    } else {
        ModalAnswerer dialog({ ModalAnswerer::after([&](QWidget *modal) {
            auto *d = qobject_cast<QFileDialog *>(modal);
            d->setDirectory(m_program->dir());
            fileNameEdit(d)->setText(name);
        }) });
        frame().findChild<QAction *>(QStringLiteral("FileOpen1"))->trigger();
    }
    TMDIChild *page = frame().pageWindows().value(0);
    QVERIFY(page);
    QCOMPARE(page->history().count(), 0);
    QCOMPARE(page->windowTitle(), path);

    // Nothing comes late: the next navigation is the only one, and the caption is the
    // path until it starts.
    QSignalSpy titles(page, &QWidget::windowTitleChanged);
    page->browser()->Navigate(fixture("b.html"));
    QTRY_COMPARE_WITH_TIMEOUT(page->statusText(),
                              QStringLiteral("Загруженно: ") + fixture("b.html"), 20000);
    QCOMPARE(historyOf(page), QStringList { fixture("b.html") });
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.first().value(0).toString(), caption(fixture("b.html")));
}

void TestPage::newWindowTitleNamingAFile()
{
    // "Kelvane 1" is also a file name, relative to the current directory.
    QFile file(QDir(m_program->dir()).filePath(QStringLiteral("Kelvane 1")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body>named like a window</body></html>");
    file.close();
    TMDIChild *page = newPage(frame());
    QTRY_COMPARE(historyOf(page).size(), 1);
    QVERIFY(historyOf(page).first().endsWith(QLatin1String("/Kelvane 1")));
}

void TestPage::historyKeepsOneEntryPerAddress()
{
    TMDIChild *page = newPage(frame());
    const QString a = fixture("a.html");
    const QString b = fixture("b.html");
    QVERIFY(typeAddress(page, a));
    QVERIFY(typeAddress(page, b));
    QVERIFY(typeAddress(page, a));
    QCOMPARE(historyOf(page), QStringList({ b, a }));
    QCOMPARE(addressBox(page)->count(), 2);
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + a + QLatin1Char('\''));
}

void TestPage::historyIgnoresCase_data()
{
    QTest::addColumn<QStringList>("visited");
    QTest::addColumn<QStringList>("history");
    QTest::newRow("latin") << QStringList { "http://x.org/abc", "http://y.org", "http://X.org/ABC" }
                           << QStringList { "http://y.org", "http://X.org/ABC" };
    QTest::newRow("cyrillic") << QStringList { "http://x.org/привет", "http://X.org/ПРИВЕТ" }
                              << QStringList { "http://X.org/ПРИВЕТ" };
    QTest::newRow("differs by a space")
        << QStringList { "abc", "abc " } << QStringList { "abc", "abc " };
}

void TestPage::historyIgnoresCase()
{
    QFETCH(QStringList, visited);
    QFETCH(QStringList, history);
    TMDIChild *page = newPage(frame());
    // Exactly these addresses, reported as the engine reports a navigation start.
    for (const QString &address : visited)
        Q_EMIT page->browser()->BeforeNavigate2(address, true);
    QCOMPARE(historyOf(page), history);
    QCOMPARE(addressBox(page)->currentText(), visited.last());
    QCOMPARE(page->statusText(), visited.last());
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + visited.last() + QLatin1Char('\''));
}

void TestPage::heldNavigationIsDrawn()
{
    TMDIChild *page = newPage(frame());
    // Two starts in one pass, as a redirect reports them: the texts are the last ones at
    // once; their drawing, held to go with the frame's next repaint, is not held for good.
    Q_EMIT page->browser()->BeforeNavigate2(QStringLiteral("http://x.org/first"), true);
    Q_EMIT page->browser()->BeforeNavigate2(QStringLiteral("http://x.org/last"), true);
    QCOMPARE(addressBox(page)->currentText(), QStringLiteral("http://x.org/last"));
    QCOMPARE(page->statusText(), QStringLiteral("http://x.org/last"));
    QCOMPARE(page->windowTitle(), QStringLiteral("Kelvane 'http://x.org/last'"));
    auto *bar = child<QStatusBar>(page, "StatusBar1");
    QTRY_VERIFY(bar->updatesEnabled() && addressBox(page)->updatesEnabled()
                && addressBox(page)->lineEdit()->updatesEnabled());
}

void TestPage::framesAreNavigationsToo()
{
    TMDIChild *page = newPage(frame());
    const QString frames = fixture("frame.html");
    const QString inner = fixture("b.html");
    QVERIFY(typeAddress(page, frames));
    QTRY_COMPARE(historyOf(page), QStringList({ frames, inner }));
    // A frame's address is no page's: the window goes on naming the page it shows.
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + frames + QLatin1Char('\''));
    QCOMPARE(addressBox(page)->currentText(), frames);
}

// Pages a test serves: "framed" holds a hidden frame, "moving" makes one a moment after
// it has come, "empty" answers 204, "sub" is
// redirected to "sub/", "silent" never answers.
static void servePages(WebServer &server)
{
    server.route("one", [](const Request &) { return Reply::html("<title>One</title>One"); });
    server.route("framed", [](const Request &) {
        return Reply::html("<title>Framed</title><iframe width=1 height=1 src=\"/bank\"></iframe>");
    });
    server.route("bank", [](const Request &) { return Reply::html("Bank"); });
    server.route("moving", [](const Request &) {
        return Reply::html("<title>Moving</title><script>setTimeout(() => {"
                           " const f = document.createElement('iframe'); f.src = '/bank';"
                           " document.body.append(f); }, 300)</script>");
    });
    server.route("empty", [](const Request &) { return Reply::empty("204 No Content"); });
    server.route("sub", [](const Request &) {
        return Reply::empty("301 Moved Permanently", "Location: /sub/\r\n");
    });
    server.route("sub/", [](const Request &) { return Reply::html("Sub"); });
    server.route("silent", [](const Request &) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
}

void TestPage::windowNamesThePageShown_data()
{
    QTest::addColumn<QStringList>("typed"); // paths on the server, one navigation each
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("started"); // a navigation the status bar names at the end

    QTest::newRow("frame inside the page")
        << QStringList { "framed" } << "framed" << QStringList { "framed", "bank" } << "";
    // The frame's address was in the history already, behind the one typed before.
    QTest::newRow("frame to an earlier page")
        << QStringList { "bank", "one", "framed" } << "framed"
        << QStringList { "one", "framed", "bank" } << "";
    QTest::newRow("frame to an earlier page after the page came")
        << QStringList { "bank", "one", "moving" } << "moving"
        << QStringList { "one", "moving", "bank" } << "bank";
    QTest::newRow("empty answer") << QStringList { "one", "empty" } << "one"
                                  << QStringList { "one", "empty" } << "";
    QTest::newRow("redirect") << QStringList { "sub" } << "sub/" << QStringList { "sub" } << "";
}

// The caption and the box name the page that is shown, not a frame of it or a
// navigation that showed nothing; the history keeps every start.
void TestPage::windowNamesThePageShown()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, history);
    QFETCH(QString, started);
    WebServer server;
    servePages(server);
    TMDIChild *page = newPage(frame());
    for (const QString &path : typed)
        QVERIFY(typeAddress(page, server.url(path), 20000));
    QStringList addresses;
    for (const QString &path : history)
        addresses << server.url(path);
    QTRY_COMPARE(historyOf(page), addresses);
    QCOMPARE(page->windowTitle(), caption(server.url(shown)));
    QCOMPARE(addressBox(page)->currentText(), server.url(shown));
    QCOMPARE(page->statusText(), started.isEmpty()
                 ? QStringLiteral("Загруженно: ") + server.url(shown)
                 : server.url(started));
}

void TestPage::windowNamesOnlyWhatItShows_data()
{
    QTest::addColumn<QString>("action"); // the element clicked, or "script:" and its script
    QTest::addColumn<bool>("popup"); // whether a new window opens
    QTest::addColumn<QString>("named"); // the path the window names, or "about:blank"

    // The opener writes into the window's empty page before its address has come.
    QTest::newRow("written popup") << "written" << true << "about:blank";
    QTest::newRow("popup to an address that hangs") << "hanging-popup" << true << "about:blank";
    QTest::newRow("script navigation to an address that hangs")
        << "script:location = '/silent'" << false << "opener";
    QTest::newRow("link click to an address that hangs") << "hanging-link" << false << "silent";
}

// The caption and the box name a document the window shows, or one the user asked for:
// not one a page only began to go to, nor one whose empty page its opener wrote into.
void TestPage::windowNamesOnlyWhatItShows()
{
    QFETCH(QString, action);
    QFETCH(bool, popup);
    QFETCH(QString, named);
    WebServer server;
    servePages(server);
    server.route("hi", [](const Request &) { return Reply::html("<title>Hi</title>Hi"); });
    server.route("opener", [](const Request &) {
        const QByteArray block = " style=\"display: block; height: 40px\"";
        return Reply::html(
            "<title>Opener</title><a id=\"hanging-link\" href=\"/silent\"" + block
            + ">Hangs</a><button id=\"hanging-popup\"" + block
            + " onclick=\"window.open('/silent')\">Popup</button><button id=\"written\"" + block
            + " onclick=\"window.open('/hi').document.write("
              "'<form action=/log>Login<input name=u><button>Go</button></form>')\">"
              "Written</button>");
    });
    TMDIChild *page = newPage(frame());
    const QString opener = server.url(QStringLiteral("opener"));
    QVERIFY(typeAddress(page, opener, 20000));
    QWebEngineView *view = page->browser()->view();
    if (action.startsWith(QLatin1String("script:"))) {
        evaluate(page, action.mid(7));
    } else {
        // As a user clicks: the pointer comes onto the element first.
        QSignalSpy hovered(view->page(), &QWebEnginePage::linkHovered);
        const QPoint at = centreOf(view->page(), action);
        QVERIFY(drawnOnce(view->page()));
        movePointer(view, at);
        if (action == QLatin1String("hanging-link"))
            QTRY_VERIFY_WITH_TIMEOUT(
                !hovered.isEmpty() && !hovered.constLast().value(0).toString().isEmpty(), 20000);
        clickElement(view, action);
    }
    TMDIChild *shown = page;
    if (popup) {
        QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, 20000);
        shown = frame().pageWindows().constLast();
    }
    if (action == QLatin1String("written")) {
        // Its load has ended, and what the opener wrote is what it shows.
        QTRY_VERIFY_WITH_TIMEOUT(shown->statusText().startsWith(QStringLiteral("Загруженно: ")),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(shown, QStringLiteral("document.forms.length")),
                                  QVariant(1), 20000);
        QCOMPARE(shown->statusText(), QStringLiteral("Загруженно: about:blank"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(server.count("silent"), 1, 20000);
        QVERIFY(queuedHaveRun());
    }
    const QString address = named == QLatin1String("about:blank") ? named : server.url(named);
    QCOMPARE(shown->windowTitle(), caption(address));
    QCOMPARE(addressBox(shown)->currentText(), address);
    // The page the window names is the one it shows, and goes on working.
    if (!popup)
        QCOMPARE(evaluate(page, QStringLiteral("document.title")).toString(),
                 QStringLiteral("Opener"));
}

// What the user types while a navigation runs is never put back.
void TestPage::typedTextOutlivesAnEmptyEnd()
{
    WebServer server;
    servePages(server);
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, server.url(QStringLiteral("one")), 20000));
    QSignalSpy begun(page->browser(), &TWebBrowser::DownloadBegin);
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    addressBox(page)->setEditText(server.url(QStringLiteral("silent")));
    QTest::keyClick(addressBox(page), Qt::Key_Return);
    QVERIFY(begun.wait(20000));
    addressBox(page)->setEditText(QStringLiteral("half typed"));
    child<QToolButton>(page, "ToolButton3")->click();
    QVERIFY(done.count() || done.wait(20000));
    QCOMPARE(addressBox(page)->currentText(), QStringLiteral("half typed"));
    QCOMPARE(page->statusText(), QStringLiteral("Загруженно: half typed"));
}

// A user name and password in an address reach the server, and nothing that shows or
// keeps an address: caption, box, history, status bar, bookmark file.
void TestPage::credentialsAreNeverShown()
{
    WebServer server;
    servePages(server);
    TMDIChild *page = newPage(frame());
    const QString secret =
        server.url(QStringLiteral("one"))
            .replace(QLatin1String("http://"), QLatin1String("http://user:s3cretpw@"));
    QVERIFY(typeAddress(page, secret, 20000));
    const QString plain = server.url(QStringLiteral("one"));
    QCOMPARE(historyOf(page), QStringList { plain });
    QCOMPARE(page->windowTitle(), caption(plain));
    QCOMPARE(addressBox(page)->currentText(), plain);
    QCOMPARE(page->statusText(), QStringLiteral("Загруженно: ") + plain);
    // Typed and added before Enter, and shown in the status bar at the end of a load.
    addressBox(page)->setEditText(secret);
    actionOf(page, "N4")->trigger();
    QCOMPARE(readFile(bookmarkFile()), plain.toUtf8() + "\r\n");
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    child<QToolButton>(page, "ToolButton4")->click();
    QVERIFY(done.wait(20000));
    addressBox(page)->setEditText(secret);
    page->browser()->Refresh();
    QVERIFY(done.wait(20000));
    QVERIFY(!page->statusText().contains(QLatin1String("s3cretpw")));
    QVERIFY(!page->statusText().contains(QLatin1String("user@")));
}

// A file named to read as another: the right-to-left override turns "report\u202Efdp.html"
// into "reportlmth.pdf" wherever it is shown as itself. The caption and the status bar show
// it escaped; the box keeps the name as typed, and the history as the code page holds it.
void TestPage::reversingNameShownEscaped()
{
    const QString path = QDir(m_program->dir()).filePath(QStringLiteral("report\u202Efdp.html"));
    QVERIFY(writeFile(path, "<title>Report</title>Report"));
    const QString shown =
        QDir(m_program->dir()).filePath(QStringLiteral("report%E2%80%AEfdp.html"));
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, path));
    QCOMPARE(page->windowTitle(), caption(shown));
    QCOMPARE(page->statusText(), QStringLiteral("Загруженно: ") + shown);
    QCOMPARE(addressBox(page)->currentText(), path);
    QCOMPARE(historyOf(page), QStringList { codepage::decode(codepage::encode(path)) });
    QCOMPARE(page->browser()->view()->title(), QStringLiteral("Report"));
}

// Navigations a page starts, one after another, to 2,000,000-character addresses: the caption and
// the status bar show the start of each, the box and the history keep it whole.
void TestPage::hugeAddressesFromThePage()
{
    WebServer server;
    // Each page goes on to the next, as a script may; three are enough to show the cost
    // stays with each address, and the sanitizer build takes long over every one.
    server.route("long", [](const Request &) {
        return Reply::html("<script>const n = parseInt(location.search.slice(1));"
                           "if (n < 3) location = '/long?' + (n + 1) + 'x'.repeat(2000000);"
                           "</script>");
    });
    TMDIChild *page = newPage(frame());
    addressBox(page)->setEditText(server.url(QStringLiteral("long?0")));
    QTest::keyClick(addressBox(page), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(server.count("long"), 4, 120000);
    const QString address = server.url(QStringLiteral("long?3")) + QString(2000000, u'x');
    QTRY_COMPARE_WITH_TIMEOUT(page->statusText(),
                              QStringLiteral("Загруженно: ") + shortened(address), 60000);
    QCOMPARE(addressBox(page)->currentText(), address);
    QCOMPARE(page->windowTitle(), caption(address));
    QCOMPARE(historyOf(page).size(), 4);
    QCOMPARE(page->windowTitle().size(), 9 + 2048 + 2);
    QCOMPARE(historyOf(page).last(), address);
}

// A page that makes frame after frame by itself adds a bounded number of them to the
// history, and its frames stop coming once the user has gone elsewhere.
void TestPage::frameFloodIsBoundedAndEndsWithThePage()
{
    WebServer server;
    servePages(server);
    // Five frames every 50 ms, each at an address of its own answering nothing, each
    // taken out again half a second later: a flood a machine running the sanitizers keeps
    // up with too, as the test is about where it ends, not how fast.
    server.route("flood", [](const Request &) {
        return Reply::html("<title>Flood</title><script>let n = 0; setInterval(() => {"
                           " for (let k = 0; k < 5; k++) {"
                           " const f = document.createElement('iframe');"
                           " f.src = '/empty?' + n++; document.body.append(f);"
                           " setTimeout(() => f.remove(), 500); } }, 50);</script>");
    });
    TMDIChild *page = newPage(frame());
    const QString flood = server.url(QStringLiteral("flood"));
    QVERIFY(typeAddress(page, flood, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(server.count("empty") >= 300, 60000);
    QVERIFY(queuedHaveRun());
    // The page itself, and fifty of its frames.
    QCOMPARE(historyOf(page).size(), 51);
    QCOMPARE(historyOf(page).constFirst(), flood);

    const QString one = server.url(QStringLiteral("one"));
    QVERIFY(typeAddress(page, one, 60000));
    // What was on its way as the page went still comes in; then the requests stop, and
    // none comes any more while another page is shown and drawn.
    int frames = -1;
    for (int i = 0; i < 40 && server.count("empty") != frames; ++i) {
        frames = server.count("empty");
        QTest::qWait(250);
    }
    QCOMPARE(server.count("empty"), frames);
    QVERIFY(drawnOnce(page->browser()->view()->page()));
    QTest::qWait(1000);
    QVERIFY(drawnOnce(page->browser()->view()->page()));
    QCOMPARE(server.count("empty"), frames);
    QCOMPARE(historyOf(page).size(), 52);
    QCOMPARE(historyOf(page).constLast(), one);
    QCOMPARE(page->windowTitle(), caption(one));
}

void TestPage::hoveredLinkShowsItsAddress_data()
{
    QTest::addColumn<QString>("href"); // "%1" stands for the server's address
    QTest::addColumn<QString>("shown"); // in the status bar

    QTest::newRow("address") << "%1sub/?q=1"
                             << "%1sub/?q=1";
    QTest::newRow("user name and password") << "http://user:s3cret@127.0.0.1:1/x"
                                            << "http://127.0.0.1:1/x";
    const QString tail = QString(3000, u'x');
    QTest::newRow("3,000 characters") << "%1" + tail << "(shortened)";
    QTest::newRow("local file") << QUrl::fromLocalFile(fixture("a.html")).toString()
                                << fixture("a.html");
}

// The status bar shows where the link under the pointer leads, as the address box would,
// until the pointer leaves it; then the status text it showed before.
void TestPage::hoveredLinkShowsItsAddress()
{
    QFETCH(QString, href);
    QFETCH(QString, shown);
    WebServer server;
    const QString base = server.url();
    href.replace(QLatin1String("%1"), base);
    if (shown == QLatin1String("(shortened)"))
        shown = shortened(href);
    shown.replace(QLatin1String("%1"), base);
    server.route("links", [href](const Request &) {
        return Reply::html("<title>Links</title><a id=\"link\" href=\"" + href.toUtf8()
                           + "\" style=\"display: block; height: 40px\">Link</a>"
                             "<p id=\"plain\" style=\"height: 40px\">Text</p>");
    });
    TMDIChild *page = newPage(frame());
    const QString links = server.url(QStringLiteral("links"));
    QVERIFY(typeAddress(page, links, 20000));
    auto *panel = child<QLabel>(page, "StatusPanel");
    const QString before = QStringLiteral("Загруженно: ") + links;
    QCOMPARE(panel->text(), before);
    QWebEnginePage *engine = page->browser()->view()->page();
    const QPoint link = centreOf(engine, QStringLiteral("link"));
    const QPoint plain = centreOf(engine, QStringLiteral("plain"));
    QVERIFY(drawnOnce(engine));
    movePointer(page->browser()->view(), link);
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), shown, 20000);
    movePointer(page->browser()->view(), plain);
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), before, 20000);
    QCOMPARE(page->statusText(), before);
}

void TestPage::statusFollowsTheLoad()
{
    TMDIChild *page = newPage(frame());
    QStringList seen;
    auto *panel = child<QLabel>(page, "StatusPanel");
    QCOMPARE(panel->parentWidget()->objectName(), QStringLiteral("StatusBar1"));
    QVERIFY(typeAddress(page, fixture("a.html")));
    QCOMPARE(panel->text(), QStringLiteral("Загруженно: ") + fixture("a.html"));

    // Text edited while the page loads is what the end reports.
    QSignalSpy begun(page->browser(), &TWebBrowser::DownloadBegin);
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    page->browser()->Navigate(fixture("b.html"));
    QVERIFY(begun.wait(10000));
    QCOMPARE(panel->text(), QStringLiteral("Идет загрузка страницы..."));
    addressBox(page)->setEditText(QStringLiteral("edited"));
    QVERIFY(done.count() || done.wait(10000));
    QCOMPARE(panel->text(), QStringLiteral("Загруженно: edited"));
}

void TestPage::enterInTheAddressBox()
{
    TMDIChild *page = newPage(frame());
    QComboBox *box = addressBox(page);
    ModalAnswerer none;

    QSignalSpy starts(page->browser(), &TWebBrowser::BeforeNavigate2);
    box->setEditText(QString());
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(page->history().count(), 0);

    // Any modifier: key code 13 is all that counts; no entry is inserted by the box.
    // The empty Enter started nothing, not even late: this is the only navigation.
    box->setEditText(fixture("a.html"));
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    QTest::keyClick(box, Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(done.wait(10000));
    QCOMPARE(addressesOf(starts), QStringList { fixture("a.html") });
    QCOMPARE(historyOf(page), QStringList { fixture("a.html") });
    QCOMPARE(box->count(), 1);

    // With the list open, Enter opens the highlighted entry.
    box->setEditText(fixture("b.html"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(done.wait(10000));
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(done.wait(10000));
    QVERIFY(!list->isVisible());
    QCOMPARE(page->windowTitle(),
             QLatin1String("Kelvane '") + fixture("a.html") + QLatin1Char('\''));
    QCOMPARE(historyOf(page), QStringList({ fixture("b.html"), fixture("a.html") }));

    // The list opens on the entry the box holds; with none, Enter opens the text itself, once.
    box->setEditText(fixture("a.html").toUpper());
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->currentIndex().row(), 1);
    box->hidePopup();
    box->setEditText(fixture("form.html"));
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    QVERIFY(!list->currentIndex().isValid());
    QSignalSpy begun(page->browser(), &TWebBrowser::DownloadBegin);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(done.wait(10000));
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(begun.count(), 1);
    QCOMPARE(historyOf(page).last(), fixture("form.html"));
    QCOMPARE(none.handled(), 0);
}

void TestPage::localQueryAndFragmentKept_data()
{
    QTest::addColumn<QString>("rest"); // typed after the file's name
    QTest::addColumn<QString>("script"); // what the page reads of it
    QTest::newRow("search") << "?q=asyncio"
                            << "location.search";
    QTest::newRow("section") << "#sec"
                             << "location.hash";
}

// A local page's query or fragment stays in its address: the box and the history keep
// it, opening it again from there loads the same page, and a bookmark holds it.
void TestPage::localQueryAndFragmentKept()
{
    QFETCH(QString, rest);
    QFETCH(QString, script);
    TMDIChild *page = newPage(frame());
    QComboBox *box = addressBox(page);
    ModalAnswerer none;

    QVERIFY(typeAddress(page, fixture("a.html") + rest));
    QCOMPARE(evaluate(page, script, 10000).toString(), rest);
    // In the form that names it whole: a file URL.
    const QString shown = box->currentText();
    QVERIFY2(shown.startsWith(QLatin1String("file:///")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QLatin1String("/a.html") + rest), qPrintable(shown));
    QCOMPARE(historyOf(page), QStringList { shown });
    QCOMPARE(page->windowTitle(), caption(shown));

    QVERIFY(typeAddress(page, fixture("b.html")));
    QVERIFY(typeAddress(page, shown));
    QCOMPARE(evaluate(page, script, 10000).toString(), rest);
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(historyOf(page), QStringList({ fixture("b.html"), shown }));

    child<QAction>(page, "N4")->trigger();
    QCOMPARE(bookmarksOf(page), QStringList { shown });
    QCOMPARE(readFile(bookmarkFile()), codepage::encode(shown) + "\r\n");

    // The text of such a page is its file's.
    TForm2 *text = m_program->windows()->Form2.get();
    child<QAction>(page, "N1")->trigger();
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
             QString::fromUtf8(readFile(fixture("a.html"))));
    text->hide();
    QCOMPARE(none.handled(), 0);
}

void TestPage::inlineCompletion()
{
    TMDIChild *page = newPage(frame());
    Q_EMIT page->browser()->BeforeNavigate2(QStringLiteral("http://EXAMPLE.org/Page"), true);
    Q_EMIT page->browser()->BeforeNavigate2(QStringLiteral("http://other.org"), true);
    QComboBox *box = addressBox(page);
    QLineEdit *edit = box->lineEdit();
    edit->clear();
    QTest::keyClicks(box, QStringLiteral("http://ex"));
    // Typed characters as typed, the rest completed and selected.
    QCOMPARE(box->currentText(), QStringLiteral("http://exAMPLE.org/Page"));
    QCOMPARE(edit->selectedText(), QStringLiteral("AMPLE.org/Page"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->currentText(), QStringLiteral("http://ex"));
    QTest::keyClick(box, Qt::Key_A);
    QCOMPARE(box->currentText(), QStringLiteral("http://exaMPLE.org/Page"));
    QTest::keyClick(box, Qt::Key_Z);
    QCOMPARE(box->currentText(), QStringLiteral("http://exaz"));
    // The focus leaving the box keeps the text as typed.
    QCOMPARE(historyOf(page).size(), 2);
    box->clearFocus();
    QCOMPARE(box->currentText(), QStringLiteral("http://exaz"));

    // What an input method commits is typed.
    edit->setText(QStringLiteral("http://e"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("x"));
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->currentText(), QStringLiteral("http://exAMPLE.org/Page"));

    // Pasted text is not typed: it stays as pasted, by the keys or the edit menu.
    edit->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("http://ex"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->currentText(), QStringLiteral("http://ex"));
    edit->clear();
    edit->paste();
    QCOMPARE(box->currentText(), QStringLiteral("http://ex"));
}

void TestPage::pastedTextEndsAtLineBreak()
{
    TMDIChild *page = newPage(frame());
    QComboBox *box = addressBox(page);
    QLineEdit *edit = box->lineEdit();
    box->setFocus();
    for (const PasteWay &way : pasteWays(box)) {
        for (const QString &pasted : { QStringLiteral("abc\r\ndef"), QStringLiteral("abc\ndef"),
                                       QStringLiteral("abc") + QChar(0) + QStringLiteral("def") }) {
            edit->clear();
            way.paste(pasted);
            QCOMPARE(box->currentText(), QStringLiteral("abc"));
        }
        // More than the box holds: what fits goes in, at once.
        edit->setText(QStringLiteral("ab"));
        edit->setCursorPosition(1);
        way.paste(QString(3 * 1024 * 1024, u'x'));
        QCOMPARE(box->currentText().size(), edit->maxLength());
        QVERIFY(box->currentText().startsWith(QLatin1String("axx")));
        QVERIFY(box->currentText().endsWith(QLatin1String("xxb")));
    }
}

// A page that has the user paste its script into the box ("to see the prize") gets
// it run in itself: pasted, the box takes it without its "javascript:". Typed, or opened
// from a bookmark, such an address runs in the page, as a bookmarklet does.
void TestPage::pastedScriptLosesItsScheme()
{
    QVERIFY(writeFile(bookmarkFile(), "javascript:void(document.title='Bookmarked')\r\n"));
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, fixture("a.html")));
    QComboBox *box = addressBox(page);
    QLineEdit *edit = box->lineEdit();
    box->setFocus();
    for (const PasteWay &way : pasteWays(box)) {
        for (const QString &pasted :
             { QStringLiteral("javascript:document.title='Pasted'"),
               QStringLiteral(" \tJavaScript:document.title='Pasted'"),
               QStringLiteral("javascript:JAVASCRIPT: document.title='Pasted'") }) {
            edit->clear();
            way.paste(pasted);
            QVERIFY2(
                box->currentText() == QStringLiteral("document.title='Pasted'"),
                qPrintable(QStringLiteral("%1, %2: %3").arg(way.name, pasted, box->currentText())));
        }
    }

    edit->clear();
    QTest::keyClicks(box, QStringLiteral("javascript:void(document.title='Typed')"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->view()->title(), QStringLiteral("Typed"), 10000);

    child<QToolButton>(page, "SpeedButton1")->click();
    auto *list = child<QListView>(page, "ListBox1");
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(bookmarksOf(page), QStringList { "javascript:void(document.title='Bookmarked')" });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->view()->title(), QStringLiteral("Bookmarked"),
                              10000);
}

void TestPage::toolbarCommands()
{
    TMDIChild *page = newPage(frame());
    ModalAnswerer none;
    // Back with a single page shows nothing, whatever the engine says.
    QVERIFY(typeAddress(page, fixture("a.html")));
    QSignalSpy starts(page->browser(), &TWebBrowser::BeforeNavigate2);
    child<QToolButton>(page, "ToolButton1")->click();
    QCOMPARE(page->windowTitle(),
             QLatin1String("Kelvane '") + fixture("a.html") + QLatin1Char('\''));

    // Nor later: the next navigation is the only one.
    QVERIFY(typeAddress(page, fixture("b.html")));
    QCOMPARE(addressesOf(starts), QStringList { fixture("b.html") });
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    child<QToolButton>(page, "ToolButton1")->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(addressBox(page)->currentText(), fixture("a.html"));
    child<QToolButton>(page, "ToolButton2")->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(addressBox(page)->currentText(), fixture("b.html"));
    child<QToolButton>(page, "ToolButton4")->click();
    QVERIFY(done.wait(10000));
    child<QToolButton>(page, "ToolButton3")->click();

    // Home reads the setting at the press.
    child<QToolButton>(page, "ToolButton5")->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(historyOf(page).last(), fixture("a.html"));
    QCOMPARE(none.handled(), 0);
}

void TestPage::pageMenuCommands()
{
    start("showcaptions=1\r\n"); // no home page: home passes the empty address, silently
    TMDIChild *page = newPage(frame());
    ModalAnswerer none;
    QSignalSpy starts(page->browser(), &TWebBrowser::BeforeNavigate2);
    child<QToolButton>(page, "ToolButton5")->click();
    QCOMPARE(none.handled(), 0);

    // Nor later: the empty page loads as the only navigation, with no box before it.
    child<QAction>(page, "N9")->trigger();
    QTRY_COMPARE(page->windowTitle(), QStringLiteral("Kelvane 'about:blank'"));
    QTRY_COMPARE_WITH_TIMEOUT(page->statusText(), QStringLiteral("Загруженно: about:blank"), 20000);
    QCOMPARE(addressesOf(starts), QStringList { "about:blank" });
    QCOMPARE(none.handled(), 0);
    QCOMPARE(historyOf(page), QStringList { "about:blank" });

    QStringList captions;
    for (QAction *a : child<QMenu>(page, "PopupMenu1")->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions,
             QStringList({ "&Открыть с диска", "&Сохранить на диск", "Показать как &текст", "-",
                           "&Показать закладки", "&Добавить закладку", "&Удалить закладку",
                           "Удалить &все", "-", "&Чистая страница" }));
}

void TestPage::linkToNewWindow()
{
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, fixture("newwin.html")));
    QWidget *surface = page->browser()->view()->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
    QTRY_COMPARE(frame().pageWindowCount(), 2);
    TMDIChild *opened = frame().pageWindows().last();
    QTRY_COMPARE(opened->windowTitle(),
                 QLatin1String("Kelvane '") + fixture("b.html") + QLatin1Char('\''));
}

void TestPage::frameHintsReachActivePage()
{
    TMDIChild *page = newPage(frame());
    page->setStatusText(QStringLiteral("before"));
    auto *file = frame().findChild<QMenu *>(QStringLiteral("File1"));
    file->popup(frame().mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(file->isVisible());
    QAction *create = frame().findChild<QAction *>(QStringLiteral("FileNew1"));
    QTest::mouseMove(file, file->actionGeometry(create).center());
    QTRY_COMPARE(page->statusText(), QStringLiteral("Создать пустое окно"));
    file->hide();
    QTRY_COMPARE(page->statusText(), QString());
}

void TestPage::closedWindowIsDestroyed()
{
    TMDIChild *page = newPage(frame());
    QPointer<TMDIChild> watch(page);
    frame().findChild<QAction *>(QStringLiteral("FileClose1"))->trigger();
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(frame().pageWindowCount(), 0);
    TMDIChild *next = newPage(frame());
    QCOMPARE(next->history().count(), 0);
}

void TestPage::bookmarkAddReplacesAndSorts()
{
    TMDIChild *page = newPage(frame());
    QComboBox *box = addressBox(page);
    QAction *add = child<QAction>(page, "N4");
    // The first add creates the file.
    QVERIFY(!QFileInfo::exists(bookmarkFile()));
    for (const char *address : { "abc", "ябоко", "Bcd", "ABC", "ёлка", "", "x中y" }) {
        box->setEditText(QString::fromUtf8(address));
        add->trigger();
    }
    // Russian collation puts Cyrillic before Latin and ignores letter case; ABC replaced
    // abc; the empty entry comes first; a character outside the code page is kept as "?".
    QCOMPARE(bookmarksOf(page), QStringList({ "", "ёлка", "ябоко", "ABC", "Bcd", "x?y" }));
    QCOMPARE(readFile(bookmarkFile()),
             "\r\n" + codepage::encode(u"ёлка\r\nябоко\r\n") + "ABC\r\nBcd\r\nx?y\r\n");
}

void TestPage::bookmarkRemoveAndActivation()
{
    QVERIFY(writeFile(bookmarkFile(), "a\r\nb\r\nb\r\nc\r\n"));
    TMDIChild *one = newPage(frame());
    TMDIChild *two = newPage(frame());
    // Duplicates written by hand are all shown.
    QCOMPARE(bookmarksOf(one), QStringList({ "a", "b", "b", "c" }));
    auto *list = child<QListView>(one, "ListBox1");

    // Nothing selected: nothing removed, even though the list has a current row.
    frame().clientArea()->setActiveSubWindow(one);
    QTRY_VERIFY(one->isActiveWindow() || frame().clientArea()->currentSubWindow() == one);
    list->setCurrentIndex(list->model()->index(0, 0));
    list->clearSelection();
    child<QAction>(one, "N6")->trigger();
    QCOMPARE(bookmarksOf(one).size(), 4);

    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
    child<QAction>(one, "N6")->trigger();
    QCOMPARE(bookmarksOf(one), QStringList({ "a", "b", "b" }));
    QCOMPARE(readFile(bookmarkFile()), QByteArray("a\r\nb\r\nb\r\nc\r\n"));

    // Going to the other window and back reloads the file: c is back.
    addressBox(two)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(two));
    addressBox(one)->setFocus();
    QTRY_COMPARE(bookmarksOf(one), QStringList({ "a", "b", "b", "c" }));
    // Returning from a message box is no activation.
    QVERIFY(writeFile(bookmarkFile(), "z\r\n"));
    {
        ModalAnswerer box({ ModalAnswerer::press(Qt::Key_Return) });
        showMessage(QStringLiteral("x"));
    }
    // The offscreen platform does not hand the activation back by itself.
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(one));
    QCOMPARE(bookmarksOf(one), QStringList({ "a", "b", "b", "c" }));

    // Removing, then adding in the same window, writes the list without it.
    QVERIFY(writeFile(bookmarkFile(), "a\r\nb\r\nb\r\nc\r\nd\r\n"));
    addressBox(two)->setFocus();
    addressBox(one)->setFocus();
    QTRY_COMPARE(bookmarksOf(one), QStringList({ "a", "b", "b", "c", "d" }));
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    child<QAction>(one, "N6")->trigger();
    addressBox(one)->setEditText(QStringLiteral("B"));
    child<QAction>(one, "N4")->trigger();
    QCOMPARE(readFile(bookmarkFile()), QByteArray("B\r\nc\r\nd\r\n"));
    // The other window sees it as soon as it is activated.
    addressBox(two)->setFocus();
    QTRY_COMPARE(bookmarksOf(two), QStringList({ "B", "c", "d" }));
}

void TestPage::bookmarkRemoveSelectsNone()
{
    QVERIFY(writeFile(bookmarkFile(), "a\r\nb\r\nc\r\nd\r\n"));
    TMDIChild *page = newPage(frame());
    child<QToolButton>(page, "SpeedButton1")->click();
    auto *list = child<QListView>(page, "ListBox1");
    QTRY_VERIFY(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QCOMPARE(list->selectionModel()->selectedIndexes().size(), 1);

    // One press removes the one entry chosen; the next ones find nothing chosen.
    for (int press = 0; press < 3; ++press)
        child<QAction>(page, "N6")->trigger();
    QCOMPARE(bookmarksOf(page), QStringList({ "a", "c", "d" }));
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    // Nor does the keyboard's current row come back as a choice of its own.
    child<QAction>(page, "N6")->trigger();
    QCOMPARE(bookmarksOf(page).size(), 3);
}

void TestPage::bookmarkRemoveAll()
{
    QVERIFY(writeFile(bookmarkFile(), "a\r\nb\r\n"));
    TMDIChild *page = newPage(frame());
    QCOMPARE(bookmarksOf(page).size(), 2);
    child<QAction>(page, "N7")->trigger();
    QCOMPARE(bookmarksOf(page).size(), 0);
    QCOMPARE(readFile(bookmarkFile()), QByteArray());
}

void TestPage::bookmarkClicks()
{
    QVERIFY(writeFile(bookmarkFile(),
                      fixture("a.html").toUtf8() + "\r\n" + fixture("b.html").toUtf8() + "\r\n"));
    TMDIChild *page = newPage(frame());
    child<QToolButton>(page, "SpeedButton1")->click();
    auto *list = child<QListView>(page, "ListBox1");
    QTRY_VERIFY(list->isVisible());
    QSignalSpy started(page->browser(), &TWebBrowser::BeforeNavigate2);
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QCOMPARE(second.height(), 13);

    // Below the last entry, or another button: nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() + QPoint(0, 40));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
    QTest::mouseClick(list->viewport(), Qt::MiddleButton, {}, second.center());
    // Nor do they select, so "Удалить закладку" has nothing to remove.
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    child<QAction>(page, "N6")->trigger();
    QCOMPARE(bookmarksOf(page).size(), 2);
    // Keyboard selection does not open.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(started.count(), 0);

    // Nor does any of it later: the click's navigation is the only one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTRY_COMPARE(page->windowTitle(),
                 QLatin1String("Kelvane '") + fixture("b.html") + QLatin1Char('\''));
    QCOMPARE(addressesOf(started), QStringList { fixture("b.html") });
}

void TestPage::bookmarkPanelToggle()
{
    TMDIChild *page = newPage(frame());
    auto *list = child<QListView>(page, "ListBox1");
    auto *splitter = child<QWidget>(page, "Splitter1");
    QAction *toggle = child<QAction>(page, "N5");
    toggle->trigger();
    QVERIFY(list->isVisible() && splitter->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("&Показать закладки"));
    child<QToolButton>(page, "SpeedButton1")->click();
    QVERIFY(!list->isVisible() && !splitter->isVisible());
    toggle->trigger();

    // Dragging the bar sets the width on release; 30 or less collapses the panel.
    dragSplitter(page, 50, 219);
    QCOMPARE(list->width(), 219);
    dragSplitter(page, -100, 119, true);
    QCOMPARE(list->width(), 219);
    dragSplitter(page, -195, 0);
    QCOMPARE(list->width(), 0);
    QVERIFY(list->isVisible());
    // The page always keeps 30 pixels.
    const int most = list->parentWidget()->width() - splitter->width() - 30;
    dragSplitter(page, 5000, most);
    QCOMPARE(list->width(), most);
    QTRY_COMPARE(child<QWidget>(page, "WebBrowser1")->width(), 30);
}

void TestPage::splitterEdges_data()
{
    QTest::addColumn<bool>("panelSide"); // measured from the panel's left, else the window's right
    QTest::addColumn<int>("dropped"); // how far from there the bar is let go
    QTest::addColumn<int>("kept"); // the width that side has then

    QTest::newRow("panel 29: collapsed") << true << 29 << 0;
    QTest::newRow("panel 30: collapsed") << true << 30 << 0;
    QTest::newRow("panel 31") << true << 31 << 31;
    QTest::newRow("page 31") << false << 31 << 31;
    QTest::newRow("page 30") << false << 30 << 30;
    QTest::newRow("page 29: kept at 30") << false << 29 << 30;
}

// The bar let go at the very edges: a panel of 30 pixels or less collapses, one of 31 stays;
// the page never gets less than 30.
void TestPage::splitterEdges()
{
    QFETCH(bool, panelSide);
    QFETCH(int, dropped);
    QFETCH(int, kept);

    TMDIChild *page = newPage(frame());
    child<QAction>(page, "N5")->trigger();
    auto *list = child<QListView>(page, "ListBox1");
    auto *splitter = child<QWidget>(page, "Splitter1");
    auto *browser = child<QWidget>(page, "WebBrowser1");
    QVERIFY(list->isVisible() && splitter->isVisible());
    const int right = list->parentWidget()->width();
    const int at = panelSide ? list->x() + dropped : right - dropped - splitter->width();
    const int panel = panelSide ? kept : right - splitter->width() - list->x() - kept;
    dragSplitter(page, at - splitter->x(), panel);
    if (panelSide) {
        QCOMPARE(list->width(), kept);
        QVERIFY(list->isVisible());
    } else {
        QCOMPARE(list->width(), panel);
        QTRY_COMPARE(browser->width(), kept);
    }
}

void TestPage::bookmarkAddFailure()
{
    TMDIChild *page = newPage(frame());
    // A directory where the file should be: the add fails and says so.
    QFile::remove(bookmarkFile());
    QVERIFY(QDir().mkpath(bookmarkFile()));
    QString text;
    ModalAnswerer box({ ModalAnswerer::after([&](QWidget *modal) {
        text = modal->findChild<QLabel *>(QStringLiteral("MessageText"))->text();
    }) });
    addressBox(page)->setEditText(QStringLiteral("kept"));
    child<QAction>(page, "N4")->trigger();
    QCOMPARE(text, QStringLiteral("Невозможно добавить!"));
    // The panel holds it although the file does not.
    QCOMPARE(bookmarksOf(page), QStringList { "kept" });
    QDir().rmdir(bookmarkFile());
}

void TestPage::badInput_data()
{
    // "@" stands for the test's own directory, which holds a.html, страница.html,
    // 中文.html, gone.html and the folder "folder".
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("vanishes"); // the file goes once the dialog has returned it
    QTest::addColumn<QString>("shown"); // in caption, box and status; empty: no navigation
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QStringList>("messages");

    const QString box = QStringLiteral("address box");
    const QString menu = QStringLiteral("page menu");
    const QString frame = QStringLiteral("frame");
    const QStringList none;
    const QStringList invalid { QStringLiteral("Invalid URL.") };

    QTest::newRow("box: cyrillic file") << box << "@/страница.html" << false << "@/страница.html"
                                        << QStringList { "@/страница.html" } << none;
    // The history holds 8-bit text; the caption and the box keep the whole name.
    QTest::newRow("box: file outside the code page")
        << box << "@/中文.html" << false << "@/中文.html" << QStringList { "@/??.html" } << none;
    QTest::newRow("box: relative file name")
        << box << "a.html" << false << "@/a.html" << QStringList { "@/a.html" } << none;
    // The engine lists a folder under its name with a slash: a redirect, which is the
    // same navigation, so it makes no entry of its own, but the window names what it shows.
    QTest::newRow("box: directory")
        << box << "folder" << false << "@/folder/" << QStringList { "@/folder" } << none;
    QTest::newRow("box: about:blank")
        << box << "about:blank" << false << "about:blank" << QStringList { "about:blank" } << none;
    QTest::newRow("box: javascript:") << box << "javascript:" << false << "" << none << none;
    QTest::newRow("box: javascript:void(0)")
        << box << "javascript:void(0)" << false << "" << none << none;
    QTest::newRow("box: http:// alone") << box << "http://" << false << "" << none << invalid;
    QTest::newRow("box: 100,000 letters")
        << box << QString(100000, u'a') << false << "" << none << invalid;
    const QString longCyrillic = QStringLiteral("@/") + QString(100000, u'ж');
    QTest::newRow("box: 100,000 cyrillic")
        << box << longCyrillic << false << longCyrillic << QStringList { longCyrillic } << none;
    const QString longChinese = QStringLiteral("@/") + QString(100000, u'中');
    QTest::newRow("box: 100,000 outside the code page")
        << box << longChinese << false << longChinese
        << QStringList { QStringLiteral("@/") + QString(100000, u'?') } << none;

    QTest::newRow("page menu: cyrillic file")
        << menu << "@/страница.html" << false << "@/страница.html"
        << QStringList { "@/страница.html" } << none;
    QTest::newRow("page menu: missing file")
        << menu << "@/нет.html" << false << "@/нет.html" << QStringList { "@/нет.html" } << none;
    QTest::newRow("page menu: file that vanishes")
        << menu << "@/gone.html" << true << "@/gone.html" << QStringList { "@/gone.html" } << none;
    // The dialog refuses a name longer than the file system allows and stays open;
    // cancelling it opens nothing.
    QTest::newRow("page menu: 100,000 characters")
        << menu << QStringLiteral("@/") + QString(100000, u'a') << false << "" << none
        << QStringList { "(the dialog stays open)" };

    QTest::newRow("frame: cyrillic file")
        << frame << "@/страница.html" << false << "@/страница.html"
        << QStringList { "@/страница.html" } << none;
    QTest::newRow("frame: outside the code page")
        << frame << "@/中文.html" << false << "@/中文.html" << QStringList { "@/??.html" } << none;
    QTest::newRow("frame: file that vanishes")
        << frame << "@/gone.html" << true << "" << none << none;
}

// Whatever is typed or chosen: no crash, no freeze, and only the failure report
// that Enter's policy names; the window shows the navigation the engine reports.
void TestPage::badInput()
{
    QFETCH(QString, route);
    QFETCH(QString, input);
    QFETCH(bool, vanishes);
    QFETCH(QString, shown);
    QFETCH(QStringList, history);
    QFETCH(QStringList, messages);

    const QString dir = m_program->dir();
    auto resolve = [&](QString text) {
        if (text.startsWith(QLatin1Char('@')))
            text.replace(0, 1, dir);
        return text;
    };
    input = resolve(input);
    shown = resolve(shown);
    for (QString &line : history)
        line = resolve(line);
    for (const char *name : { "a.html", "страница.html", "中文.html", "gone.html" })
        QVERIFY(QFile::copy(fixture("a.html"), QDir(dir).filePath(QString::fromUtf8(name))));
    QVERIFY(QDir(dir).mkdir(QStringLiteral("folder")));
    if (vanishes) {
        connect(frame().openDialog(), &QFileDialog::fileSelected, this,
                [input] { QFile::remove(input); });
    }

    TMDIChild *page = nullptr;
    Modals modals(input);
    if (route == QLatin1String("frame")) {
        actionOf(&frame(), "FileOpen1")->trigger();
        page = frame().pageWindows().value(0);
        QVERIFY(page);
    } else {
        page = newPage(frame());
        if (route == QLatin1String("page menu")) {
            actionOf(page, "N2")->trigger();
        } else {
            addressBox(page)->setEditText(input);
            QTest::keyClick(addressBox(page), Qt::Key_Return);
        }
    }

    if (shown.isEmpty()) {
        QTRY_COMPARE(modals.shown(), messages);
        QCOMPARE(page->windowTitle(),
                 route == QLatin1String("frame") ? input : QStringLiteral("Kelvane 1"));
        QCOMPARE(addressBox(page)->currentText(),
                 route == QLatin1String("address box") ? input : QStringLiteral("http://"));
        QCOMPARE(page->statusText(), QString());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(page->statusText(),
                                  QStringLiteral("Загруженно: ") + shortened(shown), 20000);
        QCOMPARE(page->windowTitle(), caption(shown));
        QCOMPARE(addressBox(page)->currentText(), shown);
    }
    QCOMPARE(historyOf(page), history);
    QCOMPARE(modals.shown(), messages);

    // Nothing comes late: the next navigation is the only one after these.
    page->browser()->Navigate(fixture("b.html"));
    QTRY_COMPARE_WITH_TIMEOUT(page->statusText(),
                              QStringLiteral("Загруженно: ") + fixture("b.html"), 20000);
    QCOMPARE(historyOf(page), history << fixture("b.html"));
    QCOMPARE(modals.shown(), messages);
}

void TestPage::typedTextGivesWayToNavigation()
{
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, fixture("a.html")));
    QVERIFY(typeAddress(page, fixture("b.html")));
    QComboBox *box = addressBox(page);
    box->lineEdit()->clear();
    QTest::keyClicks(box, QStringLiteral("half typed"));
    child<QToolButton>(page, "ToolButton1")->click();
    QTRY_COMPARE(page->statusText(), QStringLiteral("Загруженно: ") + fixture("a.html"));
    QCOMPARE(box->currentText(), fixture("a.html"));
    QCOMPARE(historyOf(page), QStringList({ fixture("b.html"), fixture("a.html") }));
}

void TestPage::toolbarFailuresAreSilent_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("pageFirst");

    const QByteArray home = "homepage=" + fixture("a.html").toUtf8() + "\r\n";
    for (bool pageFirst : { false, true }) {
        const char *when = pageFirst ? "after one page" : "empty window";
        QTest::addRow("back, %s", when) << home << "ToolButton1" << pageFirst;
        QTest::addRow("forward, %s", when) << home << "ToolButton2" << pageFirst;
        QTest::addRow("stop, %s", when) << home << "ToolButton3" << pageFirst;
        QTest::addRow("home, no setting, %s", when)
            << QByteArray("showcaptions=1\r\n") << "ToolButton5" << pageFirst;
        QTest::addRow("home, empty setting, %s", when)
            << QByteArray("homepage=\r\n") << "ToolButton5" << pageFirst;
        QTest::addRow("home, http:// alone, %s", when)
            << QByteArray("homepage=http://\r\n") << "ToolButton5" << pageFirst;
    }
    QTest::addRow("refresh, empty window") << home << "ToolButton4" << false;
}

// The toolbar ignores its failures: nothing is shown and nothing changes.
void TestPage::toolbarFailuresAreSilent()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, button);
    QFETCH(bool, pageFirst);

    start(config);
    TMDIChild *page = newPage(frame());
    QStringList history;
    if (pageFirst) {
        QVERIFY(typeAddress(page, fixture("a.html")));
        history << fixture("a.html");
    }
    const QString title = page->windowTitle();
    const QString status = page->statusText();
    Modals modals;
    page->findChild<QToolButton *>(button)->click();
    QCOMPARE(page->windowTitle(), title);
    QCOMPARE(page->statusText(), status);

    // What the press set going ends before the next navigation is reported.
    page->browser()->Navigate(fixture("b.html"));
    QTRY_COMPARE_WITH_TIMEOUT(page->statusText(),
                              QStringLiteral("Загруженно: ") + fixture("b.html"), 20000);
    QCOMPARE(historyOf(page), history << fixture("b.html"));
    QCOMPARE(modals.shown(), QStringList());
}

void TestPage::accessibleNames()
{
    start("showcaptions=0\r\n");
    TMDIChild *page = newPage(frame());
    const std::pair<const char *, const char *> buttons[] = {
        { "ToolButton9", "M" },    { "ToolButton1", "Назад" },    { "ToolButton2", "Вперед" },
        { "ToolButton3", "Стоп" }, { "ToolButton4", "Обновить" }, { "ToolButton5", "Домой" },
    };
    for (const auto &[name, text] : buttons) {
        auto *b = child<QToolButton>(page, name);
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(text));
    }

    QVERIFY(typeAddress(page, fixture("a.html")));
    QAccessibleInterface *status =
        QAccessible::queryAccessibleInterface(child<QLabel>(page, "StatusPanel"));
    QVERIFY(status);
    QCOMPARE(status->role(), QAccessible::StaticText);
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Загруженно: ") + fixture("a.html"));

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(page);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), caption(fixture("a.html")));
}

void TestPage::windowCommandsOnPageWindows()
{
    auto *menu = frame().findChild<QMenu *>(QStringLiteral("Window1"));
    const char *commands[] = { "WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1",
                               "WindowMinimizeAll1" };
    auto enabledWhenMenuOpens = [&] {
        Q_EMIT menu->aboutToShow();
        QStringList enabled;
        for (const char *name : commands)
            if (actionOf(&frame(), name)->isEnabled())
                enabled << QString::fromLatin1(name);
        if (actionOf(&frame(), "FileClose1")->isEnabled())
            enabled << QStringLiteral("FileClose1");
        return enabled;
    };
    QCOMPARE(enabledWhenMenuOpens(), QStringList());

    QList<TMDIChild *> pages;
    for (int i = 0; i < 4; ++i) {
        pages << newPage(frame());
        QVERIFY(typeAddress(pages.last(), fixture("a.html")));
    }
    QCOMPARE(enabledWhenMenuOpens().size(), 5);
    const QRect area = frame().clientArea()->viewport()->rect();

    // Stacked one above the other, each as wide as the area; the page follows its window.
    actionOf(&frame(), "WindowTileHorizontal1")->trigger();
    int height = 0;
    QSet<int> tops;
    for (TMDIChild *p : pages) {
        QCOMPARE(p->geometry().left(), area.left());
        QCOMPARE(p->geometry().width(), area.width());
        height += p->geometry().height();
        tops.insert(p->geometry().top());
        QTRY_VERIFY(p->widget()->geometry().bottom() < p->height());
    }
    QCOMPARE(height, area.height());
    QCOMPARE(tops.size(), 4);

    // Side by side, each as high as the area.
    actionOf(&frame(), "WindowTileVertical1")->trigger();
    int width = 0;
    QSet<int> lefts;
    for (TMDIChild *p : pages) {
        QCOMPARE(p->geometry().top(), area.top());
        QCOMPARE(p->geometry().height(), area.height());
        width += p->geometry().width();
        lefts.insert(p->geometry().left());
        QVERIFY(p->widget()->geometry().right() < p->width());
    }
    QCOMPARE(width, area.width());
    QCOMPARE(lefts.size(), 4);

    actionOf(&frame(), "WindowCascade1")->trigger();
    QSet<int> cascaded;
    for (TMDIChild *p : pages)
        cascaded.insert(p->geometry().top());
    QCOMPARE(cascaded.size(), 4);

    // Minimised windows still count for the next number.
    actionOf(&frame(), "WindowMinimizeAll1")->trigger();
    for (TMDIChild *p : pages)
        QVERIFY(p->isMinimized());
    QCOMPARE(newPage(frame())->windowTitle(), QStringLiteral("Kelvane 5"));

    // Closing them all greys the commands again.
    while (!frame().pageWindows().isEmpty()) {
        QPointer<TMDIChild> gone(
            qobject_cast<TMDIChild *>(frame().clientArea()->currentSubWindow()));
        QVERIFY(gone);
        actionOf(&frame(), "FileClose1")->trigger();
        QTRY_VERIFY(gone.isNull());
    }
    QCOMPARE(enabledWhenMenuOpens(), QStringList());
}

void TestPage::mdiKeys()
{
    TMDIChild *one = newPage(frame());
    QVERIFY(typeAddress(one, fixture("form.html")));
    // The focus in the page of the first window, then the second window opens.
    QWidget *surface = one->browser()->view()->focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(QApplication::focusWidget(), surface);
    TMDIChild *two = newPage(frame());
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(two));

    // Ctrl+Tab moves to the other window, and its focus comes back where it was.
    auto ctrlTab = [] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyPress(focus, Qt::Key_Control);
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(focus, Qt::Key_Control);
    };
    ctrlTab();
    QTRY_COMPARE(frame().clientArea()->activeSubWindow(), one);
    QTRY_COMPARE(QApplication::focusWidget(), surface);
    ctrlTab();
    QTRY_COMPARE(frame().clientArea()->activeSubWindow(), two);
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(two));

    // Ctrl+F4 and Ctrl+W close the active window, from the address box and from inside
    // the page, on every desktop.
    QPointer<TMDIChild> watchTwo(two);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(watchTwo.isNull());
    QTRY_COMPARE(frame().clientArea()->activeSubWindow(), one);
    QTRY_COMPARE(QApplication::focusWidget(), surface);
    QPointer<TMDIChild> watchOne(one);
    QTest::keyClick(surface, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(watchOne.isNull());
    QCOMPARE(frame().pageWindowCount(), 0);
}

void TestPage::keysInsideThePage()
{
    TMDIChild *page = newPage(frame());
    QVERIFY(typeAddress(page, fixture("form.html")));
    QWidget *surface = page->browser()->view()->focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(QApplication::focusWidget(), surface);
    QTRY_COMPARE(evaluate(page, QStringLiteral("document.activeElement.id"), 10000).toString(),
                 QStringLiteral("t"));

    // Typing goes to the text field of the page.
    QTest::keyClicks(surface, QStringLiteral("abc"));
    QTest::keyClick(surface, Qt::Key_Backspace);
    QTRY_COMPARE(
        evaluate(page, QStringLiteral("document.getElementById('t').value"), 10000).toString(),
        QStringLiteral("ab"));

    // The frame's shortcuts act all the same, once the page has left the key alone.
    QSignalSpy saves(actionOf(&frame(), "FileSave1"), &QAction::triggered);
    QTest::keyClick(surface, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 0);
    {
        ModalAnswerer dialog({ ModalAnswerer::after(
            [](QWidget *modal) { QVERIFY(qobject_cast<QFileDialog *>(modal)); },
            Qt::Key_unknown) });
        QTest::keyClick(surface, Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.handled(), 1, 20000);
    }
    QCOMPARE(frame().pageWindowCount(), 1);
    // The offscreen platform does not hand the activation back by itself.
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), surface);
    QTest::keyClick(surface, Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(frame().pageWindowCount(), 2, 20000);
    TMDIChild *opened = frame().pageWindows().last();
    QCOMPARE(opened->windowTitle(), QStringLiteral("Kelvane 2"));
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(opened));
}

// Activation reloads the bookmarks, so the list shows when a page window was activated.
void TestPage::activationRule()
{
    QVERIFY(writeFile(bookmarkFile(), "a\r\n"));
    TMDIChild *one = newPage(frame());
    TMDIChild *two = newPage(frame());
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(two));

    // From a page window that has just closed.
    QVERIFY(writeFile(bookmarkFile(), "closed\r\n"));
    actionOf(&frame(), "FileClose1")->trigger();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(one));
    QCOMPARE(bookmarksOf(one), QStringList { "closed" });

    // From the text window.
    TForm2 *text = m_program->windows()->Form2.get();
    text->show();
    text->activateWindow();
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == text);
    QVERIFY(writeFile(bookmarkFile(), "text window\r\n"));
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(one));
    QCOMPARE(bookmarksOf(one), QStringList { "text window" });
    text->hide();

    // Not from the page menu, nor from a dialog that was cancelled.
    QVERIFY(writeFile(bookmarkFile(), "not again\r\n"));
    auto *menu = child<QMenu>(one, "PopupMenu1");
    menu->popup(one->mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    {
        ModalAnswerer dialog({ ModalAnswerer::close() });
        actionOf(one, "N2")->trigger();
        QCOMPARE(dialog.handled(), 1);
    }
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(one));
    QCOMPARE(bookmarksOf(one), QStringList { "text window" });

    // From the frame itself.
    frame().clientArea()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), frame().clientArea());
    addressBox(one)->setFocus();
    QTRY_COMPARE(bookmarksOf(one), QStringList { "not again" });

    // A window opened through the open dialog: coming back from the dialog is no activation.
    QVERIFY(writeFile(bookmarkFile(), "before the dialog\r\n"));
    {
        Modals modals(fixture("a.html"));
        actionOf(&frame(), "FileOpen1")->trigger();
        QCOMPARE(modals.shown(), QStringList());
    }
    TMDIChild *opened = frame().pageWindows().last();
    QCOMPARE(frame().pageWindowCount(), 2);
    QCOMPARE(bookmarksOf(opened), QStringList { "before the dialog" });
    QVERIFY(writeFile(bookmarkFile(), "after the dialog\r\n"));
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(opened));
    QCOMPARE(bookmarksOf(opened), QStringList { "before the dialog" });
    actionOf(&frame(), "FileClose1")->trigger();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(one));

    // A window made from the text window: the focus comes to it later, from there.
    text->show();
    text->activateWindow();
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    TMDIChild *made = frame().pageWindows().last();
    QCOMPARE(made->windowTitle(), QStringLiteral("Kelvane 2"));
    QVERIFY(writeFile(bookmarkFile(), "made elsewhere\r\n"));
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(made));
    QCOMPARE(bookmarksOf(made), QStringList { "made elsewhere" });
    text->hide();
}

// "Показать как текст" and "Сохранить на диск" act on what the address box says.
void TestPage::textCommandsTakeTheAddressBox()
{
    TMDIChild *page = newPage(frame());
    TForm2 *text = m_program->windows()->Form2.get();
    auto *memo = text->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QFile source(fixture("a.html"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    // A web address: nothing to show, the window stays hidden.
    addressBox(page)->setEditText(QStringLiteral("http://example.org/a.html"));
    {
        Modals modals;
        child<QAction>(page, "N1")->trigger();
        QCOMPARE(modals.shown(), QStringList { "Невозможно показать как текст!" });
    }
    QVERIFY(!text->isVisible());

    // The page navigated to: shown as the text of its bytes, which are UTF-8.
    QVERIFY(typeAddress(page, fixture("a.html")));
    child<QAction>(page, "N1")->trigger();
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(memo->toPlainText(), QString::fromUtf8(bytes));
    text->hide();

    // Saved where the dialog says, byte for byte but for the line breaks.
    const QString copy = m_program->dir() + QStringLiteral("/copy.html");
    {
        Modals modals(copy);
        child<QAction>(page, "N10")->trigger();
        QCOMPARE(modals.shown(), QStringList());
    }
    QFile saved(copy);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray(bytes).replace("\n", "\r\n"));
    QVERIFY(!text->isVisible());
}

KELVANE_PROGRAM_TEST_MAIN(TestPage)

#include "tst_page.moc"
