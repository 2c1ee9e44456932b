#include "application.h"
#include "childwin.h"
#include "codepage.h"
#include "main.h"
#include "messages.h"
#include "webbrowser.h"

#include "testutil.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>

using namespace kelvane;

namespace {

const QString fixtures = QStringLiteral(KELVANE_FIXTURES "/page");

QString fixture(const char *name)
{
    return QDir(fixtures).absoluteFilePath(QString::fromLatin1(name));
}

template<typename T>
T *child(QObject *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QComboBox *addressBox(TMDIChild *page)
{
    return child<QComboBox>(page, "ComboBox1");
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

QByteArray bookmarkFile()
{
    QFile file(TMDIChild::bookmarkFileName());
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeBookmarkFile(const QByteArray &content)
{
    QFile file(TMDIChild::bookmarkFileName());
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the bookmark file");
    file.write(content);
}

// Types the address and presses Enter, as a user does, then waits for the page.
bool navigate(TMDIChild *page, const QString &address)
{
    QComboBox *box = addressBox(page);
    box->setEditText(address);
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    QTest::keyClick(box, Qt::Key_Return);
    return done.wait(10000);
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
    void openFromDisk();
    void openNameThatIsNoFile_data();
    void openNameThatIsNoFile();
    void newWindowTitleNamingAFile();

    void historyKeepsOneEntryPerAddress();
    void historyIgnoresCase_data();
    void historyIgnoresCase();
    void framesAreNavigationsToo();
    void statusFollowsTheLoad();
    void enterInTheAddressBox();
    void inlineCompletion();
    void pastedTextEndsAtLineBreak();
    void toolbarCommands();
    void pageMenuCommands();
    void linkToNewWindow();
    void frameHintsReachActivePage();
    void closedWindowIsDestroyed();

    void bookmarkAddReplacesAndSorts();
    void bookmarkRemoveAndActivation();
    void bookmarkRemoveAll();
    void bookmarkClicks();
    void bookmarkPanelToggle();
    void bookmarkAddFailure();

private:
    std::unique_ptr<ConfigDir> m_config;
    std::unique_ptr<Windows> m_windows;
    TMainForm &frame() { return *m_windows->MainForm; }
    void start(const QByteArray &config);
    TMDIChild *newPage();
};

void TestPage::start(const QByteArray &config)
{
    m_windows.reset();
    m_config.reset();
    m_config = std::make_unique<ConfigDir>(&config);
    m_windows = createWindows();
    frame().resize(1000, 700);
    frame().show();
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
}

TMDIChild *TestPage::newPage()
{
    frame().findChild<QAction *>(QStringLiteral("FileNew1"))->trigger();
    return qobject_cast<TMDIChild *>(frame().clientArea()->currentSubWindow());
}

void TestPage::init()
{
    QFile::remove(TMDIChild::bookmarkFileName());
    start("homepage=" + fixture("a.html").toUtf8() + "\r\n");
}

void TestPage::cleanup()
{
    m_windows.reset();
    m_config.reset();
    QFile::remove(TMDIChild::bookmarkFileName());
}

void TestPage::newWindowsAreNumbered()
{
    TMDIChild *first = newPage();
    QCOMPARE(first->windowTitle(), QStringLiteral("Kelvane 1"));
    // The first activation puts the focus in the address box.
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(first));
    QCOMPARE(addressBox(first)->currentText(), QStringLiteral("http://"));
    QCOMPARE(first->history().count(), 0);

    TMDIChild *second = newPage();
    QCOMPARE(second->windowTitle(), QStringLiteral("Kelvane 2"));
    QCOMPARE(frame().pageWindowCount(), 2);

    // The number counts the windows that exist; it is no running serial.
    QPointer<TMDIChild> gone(first);
    first->close();
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(newPage()->windowTitle(), QStringLiteral("Kelvane 2"));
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
    TMDIChild *page = newPage();
    auto *bar = child<QToolBar>(page, "ToolBar1");
    QCOMPARE(bar->height(), toolbarHeight);
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu);

    struct Expect { const char *name; int left; int width; const char *caption; };
    const Expect buttons[] = {
        { "ToolButton9", 0, 29, "M" },        { "ToolButton1", 29, 56, "Назад" },
        { "ToolButton2", 85, 56, "Вперед" },  { "ToolButton3", 149, 56, "Стоп" },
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

void TestPage::openFromDisk()
{
    const QString path = fixture("a.html");
    QString titleWhenCreated;
    ModalHandler dialog([&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        QVERIFY(d);
        d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    });
    connect(frame().clientArea(), &QMdiArea::subWindowActivated, this,
            [&](QMdiSubWindow *w) { if (w && titleWhenCreated.isEmpty()) titleWhenCreated = w->windowTitle(); });
    frame().findChild<QAction *>(QStringLiteral("FileOpen1"))->trigger();
    QCOMPARE(dialog.handled(), 1);
    TMDIChild *page = frame().pageWindows().value(0);
    QVERIFY(page);
    // Shown while its caption is still the design caption, then titled with the path...
    QCOMPARE(titleWhenCreated, QStringLiteral("MDI Child"));
    // ...and then with the address the navigation reports.
    QTRY_COMPARE(page->windowTitle(), QLatin1String("Kelvane '") + path + QLatin1Char('\''));
    QTRY_COMPARE(page->statusText(), QStringLiteral("Загруженно: ") + path);
    QCOMPARE(historyOf(page), QStringList{ path });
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
    QDir(m_config->path()).mkdir(QStringLiteral("folder"));
    const QString path = QDir(m_config->path()).absoluteFilePath(name);
    if (name == QLatin1String("folder")) {
        // The dialog opens a folder rather than return it; the title alone can name one.
        frame().CreatePageWindow(path);
    } else {
        ModalHandler dialog([&](QWidget *modal) {
            auto *d = qobject_cast<QFileDialog *>(modal);
            d->setDirectory(m_config->path());
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
        });
        frame().findChild<QAction *>(QStringLiteral("FileOpen1"))->trigger();
    }
    TMDIChild *page = frame().pageWindows().value(0);
    QVERIFY(page);
    QTest::qWait(300);
    QCOMPARE(page->history().count(), 0);
    QCOMPARE(page->windowTitle(), path);
}

void TestPage::newWindowTitleNamingAFile()
{
    // "Kelvane 1" is also a file name, relative to the current directory.
    QFile file(QDir(m_config->path()).filePath(QStringLiteral("Kelvane 1")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body>named like a window</body></html>");
    file.close();
    TMDIChild *page = newPage();
    QTRY_COMPARE(historyOf(page).size(), 1);
    QVERIFY(historyOf(page).first().endsWith(QLatin1String("/Kelvane 1")));
}

void TestPage::historyKeepsOneEntryPerAddress()
{
    TMDIChild *page = newPage();
    const QString a = fixture("a.html");
    const QString b = fixture("b.html");
    QVERIFY(navigate(page, a));
    QVERIFY(navigate(page, b));
    QVERIFY(navigate(page, a));
    QCOMPARE(historyOf(page), QStringList({ b, a }));
    QCOMPARE(addressBox(page)->count(), 2);
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + a + QLatin1Char('\''));
}

void TestPage::historyIgnoresCase_data()
{
    QTest::addColumn<QStringList>("visited");
    QTest::addColumn<QStringList>("history");
    QTest::newRow("latin") << QStringList{ "http://x.org/abc", "http://y.org", "http://X.org/ABC" }
                           << QStringList{ "http://y.org", "http://X.org/ABC" };
    QTest::newRow("cyrillic") << QStringList{ "http://x.org/привет", "http://X.org/ПРИВЕТ" }
                              << QStringList{ "http://X.org/ПРИВЕТ" };
    QTest::newRow("differs by a space") << QStringList{ "abc", "abc " }
                                        << QStringList{ "abc", "abc " };
}

void TestPage::historyIgnoresCase()
{
    QFETCH(QStringList, visited);
    QFETCH(QStringList, history);
    TMDIChild *page = newPage();
    // Exactly these addresses, reported as the engine reports a navigation start.
    for (const QString &address : visited)
        Q_EMIT page->browser()->BeforeNavigate2(address);
    QCOMPARE(historyOf(page), history);
    QCOMPARE(addressBox(page)->currentText(), visited.last());
    QCOMPARE(page->statusText(), visited.last());
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + visited.last() + QLatin1Char('\''));
}

void TestPage::framesAreNavigationsToo()
{
    TMDIChild *page = newPage();
    const QString frames = fixture("frame.html");
    const QString inner = fixture("b.html");
    QVERIFY(navigate(page, frames));
    QTRY_COMPARE(historyOf(page), QStringList({ frames, inner }));
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + inner + QLatin1Char('\''));
    QCOMPARE(addressBox(page)->currentText(), inner);
}

void TestPage::statusFollowsTheLoad()
{
    TMDIChild *page = newPage();
    QStringList seen;
    auto *panel = child<QLabel>(page, "StatusPanel");
    QCOMPARE(panel->parentWidget()->objectName(), QStringLiteral("StatusBar1"));
    QVERIFY(navigate(page, fixture("a.html")));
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
    TMDIChild *page = newPage();
    QComboBox *box = addressBox(page);
    ModalHandler none([](QWidget *) {});

    box->setEditText(QString());
    QTest::keyClick(box, Qt::Key_Return);
    QTest::qWait(200);
    QCOMPARE(page->history().count(), 0);

    // Any modifier: key code 13 is all that counts; no entry is inserted by the box.
    box->setEditText(fixture("a.html"));
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    QTest::keyClick(box, Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(done.wait(10000));
    QCOMPARE(historyOf(page), QStringList{ fixture("a.html") });
    QCOMPARE(box->count(), 1);
    QCOMPARE(none.handled(), 0);
}

void TestPage::inlineCompletion()
{
    TMDIChild *page = newPage();
    Q_EMIT page->browser()->BeforeNavigate2(QStringLiteral("http://EXAMPLE.org/Page"));
    Q_EMIT page->browser()->BeforeNavigate2(QStringLiteral("http://other.org"));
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
}

void TestPage::pastedTextEndsAtLineBreak()
{
    TMDIChild *page = newPage();
    QLineEdit *edit = addressBox(page)->lineEdit();
    for (const QString &pasted : { QStringLiteral("abc\r\ndef"), QStringLiteral("abc\ndef"),
                                   QStringLiteral("abc") + QChar(0) + QStringLiteral("def") }) {
        edit->clear();
        QGuiApplication::clipboard()->setText(pasted);
        edit->paste();
        QCOMPARE(addressBox(page)->currentText(), QStringLiteral("abc"));
    }
}

void TestPage::toolbarCommands()
{
    TMDIChild *page = newPage();
    ModalHandler none([](QWidget *) {});
    // Back with a single page shows nothing, whatever the engine says.
    QVERIFY(navigate(page, fixture("a.html")));
    child<QToolButton>(page, "ToolButton1")->click();
    QTest::qWait(200);
    QCOMPARE(page->windowTitle(), QLatin1String("Kelvane '") + fixture("a.html") + QLatin1Char('\''));

    QVERIFY(navigate(page, fixture("b.html")));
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
    TMDIChild *page = newPage();
    ModalHandler none([](QWidget *) {});
    child<QToolButton>(page, "ToolButton5")->click();
    QTest::qWait(200);
    QCOMPARE(none.handled(), 0);

    QSignalSpy started(page->browser(), &TWebBrowser::BeforeNavigate2);
    child<QAction>(page, "N9")->trigger();
    QTRY_COMPARE(page->windowTitle(), QStringLiteral("Kelvane 'about:blank'"));
    QCOMPARE(historyOf(page), QStringList{ "about:blank" });

    QStringList captions;
    for (QAction *a : child<QMenu>(page, "PopupMenu1")->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, QStringList({ "&Открыть с диска", "&Сохранить на диск", "Показать как &текст",
                                     "-", "&Показать закладки", "&Добавить закладку",
                                     "&Удалить закладку", "Удалить &все", "-", "&Чистая страница" }));
}

void TestPage::linkToNewWindow()
{
    TMDIChild *page = newPage();
    QVERIFY(navigate(page, fixture("newwin.html")));
    QWidget *surface = page->browser()->view()->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
    QTRY_COMPARE(frame().pageWindowCount(), 2);
    TMDIChild *opened = frame().pageWindows().last();
    QTRY_COMPARE(opened->windowTitle(), QLatin1String("Kelvane '") + fixture("b.html") + QLatin1Char('\''));
}

void TestPage::frameHintsReachActivePage()
{
    TMDIChild *page = newPage();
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
    TMDIChild *page = newPage();
    QPointer<TMDIChild> watch(page);
    frame().findChild<QAction *>(QStringLiteral("FileClose1"))->trigger();
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(frame().pageWindowCount(), 0);
    TMDIChild *next = newPage();
    QCOMPARE(next->history().count(), 0);
}

void TestPage::bookmarkAddReplacesAndSorts()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TMDIChild *page = newPage();
    QComboBox *box = addressBox(page);
    QAction *add = child<QAction>(page, "N4");
    // The first add creates the file.
    QCOMPARE(bookmarkFile(), QByteArray("<missing>"));
    for (const char *address : { "abc", "ябоко", "Bcd", "ABC", "ёлка", "" }) {
        box->setEditText(QString::fromUtf8(address));
        add->trigger();
    }
    // Russian collation puts Cyrillic before Latin and ignores letter case; ABC replaced
    // abc; the empty entry comes first.
    QCOMPARE(bookmarksOf(page), QStringList({ "", "ёлка", "ябоко", "ABC", "Bcd" }));
    QCOMPARE(bookmarkFile(), "\r\n" + codepage::encode(u"ёлка\r\nябоко\r\n") + "ABC\r\nBcd\r\n");
    QLocale::setDefault(QLocale::c());
}

void TestPage::bookmarkRemoveAndActivation()
{
    writeBookmarkFile("a\r\nb\r\nb\r\nc\r\n");
    TMDIChild *one = newPage();
    TMDIChild *two = newPage();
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
    QCOMPARE(bookmarkFile(), QByteArray("a\r\nb\r\nb\r\nc\r\n"));

    // Going to the other window and back reloads the file: c is back.
    addressBox(two)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(two));
    addressBox(one)->setFocus();
    QTRY_COMPARE(bookmarksOf(one), QStringList({ "a", "b", "b", "c" }));
    // Returning from a message box is no activation.
    writeBookmarkFile("z\r\n");
    {
        ModalHandler box([](QWidget *) {});
        showMessage(QStringLiteral("x"));
    }
    // The offscreen platform does not hand the activation back by itself.
    frame().activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), addressBox(one));
    QCOMPARE(bookmarksOf(one), QStringList({ "a", "b", "b", "c" }));

    // Removing, then adding in the same window, writes the list without it.
    writeBookmarkFile("a\r\nb\r\nb\r\nc\r\n");
    addressBox(two)->setFocus();
    addressBox(one)->setFocus();
    QTRY_COMPARE(bookmarksOf(one).size(), 4);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    child<QAction>(one, "N6")->trigger();
    addressBox(one)->setEditText(QStringLiteral("B"));
    child<QAction>(one, "N4")->trigger();
    QCOMPARE(bookmarkFile(), QByteArray("B\r\nc\r\n"));
    // The other window sees it as soon as it is activated.
    addressBox(two)->setFocus();
    QTRY_COMPARE(bookmarksOf(two), QStringList({ "B", "c" }));
}

void TestPage::bookmarkRemoveAll()
{
    writeBookmarkFile("a\r\nb\r\n");
    TMDIChild *page = newPage();
    QCOMPARE(bookmarksOf(page).size(), 2);
    child<QAction>(page, "N7")->trigger();
    QCOMPARE(bookmarksOf(page).size(), 0);
    QCOMPARE(bookmarkFile(), QByteArray());
}

void TestPage::bookmarkClicks()
{
    writeBookmarkFile(fixture("a.html").toUtf8() + "\r\n" + fixture("b.html").toUtf8() + "\r\n");
    TMDIChild *page = newPage();
    child<QToolButton>(page, "SpeedButton1")->click();
    auto *list = child<QListView>(page, "ListBox1");
    QTRY_VERIFY(list->isVisible());
    QSignalSpy started(page->browser(), &TWebBrowser::BeforeNavigate2);
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QCOMPARE(second.height(), 13);

    // Below the last entry, or another button: nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() + QPoint(0, 40));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
    // Keyboard selection does not open.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTRY_COMPARE(page->windowTitle(), QLatin1String("Kelvane '") + fixture("b.html") + QLatin1Char('\''));
}

void TestPage::bookmarkPanelToggle()
{
    TMDIChild *page = newPage();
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
    const int y = splitter->height() / 2;
    auto drag = [&](int dx, bool cancel) {
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(3, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(3 + dx, y), splitter->mapToGlobal(QPointF(3 + dx, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &move);
        if (cancel)
            QTest::keyClick(splitter, Qt::Key_Escape);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(3 + dx, y));
    };
    drag(50, false);
    QCOMPARE(list->width(), 219);
    drag(-100, true);
    QCOMPARE(list->width(), 219);
    drag(-195, false);
    QCOMPARE(list->width(), 0);
    QVERIFY(list->isVisible());
    // The page always keeps 30 pixels.
    drag(5000, false);
    QCOMPARE(list->width(), list->parentWidget()->width() - splitter->width() - 30);
}

void TestPage::bookmarkAddFailure()
{
    TMDIChild *page = newPage();
    // A directory where the file should be: the add fails and says so.
    QFile::remove(TMDIChild::bookmarkFileName());
    QVERIFY(QDir().mkpath(TMDIChild::bookmarkFileName()));
    QString text;
    ModalHandler box([&](QWidget *modal) {
        text = modal->findChild<QLabel *>(QStringLiteral("MessageText"))->text();
    });
    addressBox(page)->setEditText(QStringLiteral("kept"));
    child<QAction>(page, "N4")->trigger();
    QCOMPARE(text, QStringLiteral("Невозможно добавить!"));
    // The panel holds it although the file does not.
    QCOMPARE(bookmarksOf(page), QStringList{ "kept" });
    QDir().rmdir(TMDIChild::bookmarkFileName());
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_page.moc"
