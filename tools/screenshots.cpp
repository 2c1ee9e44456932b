// Takes the pictures of the user's guide. It starts Kelvane's own windows from
// the same libraries as the program, works them as a user would (keys, menus,
// the page menu's commands) and photographs the screen. Run it under Xvfb:
// scripts/screenshots does.
//
//   kelvane-screenshots OUTPUT_DIR PAGES_DIR

#include "browser/webbrowser.h"
#include "core/codepage.h"
#include "frame/about.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/controls/findbar.h"
#include "page/window/pagewindow.h"
#include "text/textwindow.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "kelvane-screenshots: %s\n", qPrintable(why));
    std::exit(1);
}

// Lets the engine and the X server finish painting what the last step changed.
void settle(int ms = 300)
{
    QTest::qWait(ms);
}

void shoot(const QString &file, const QRect &area)
{
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
        0, area.x(), area.y(), area.width(), area.height());
    if (picture.isNull() || !picture.save(file, "PNG"))
        fail(QStringLiteral("cannot write %1").arg(file));
    std::printf("%s\n", qPrintable(file));
}

// The pages are kept in UTF-8 for their editors; the program's own code page is
// Windows-1251, and the text window shows them in it.
QString copyPages(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        fail(QStringLiteral("cannot make %1").arg(to));
    const QDir source(from);
    const QStringList files = source.entryList(QDir::Files);
    if (files.isEmpty())
        fail(QStringLiteral("no pages in %1").arg(from));
    for (const QString &name : files) {
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(in.fileName()));
        QByteArray bytes = in.readAll();
        if (name.endsWith(QLatin1String(".html"))) {
            QString text = QString::fromUtf8(bytes);
            text.replace(QLatin1String("charset=\"utf-8\""),
                         QLatin1String("charset=\"windows-1251\""));
            text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            bytes = kelvane::codepage::encode(text);
        }
        QFile out(QDir(to).filePath(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write %1").arg(out.fileName()));
    }
    return to;
}

template<typename T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        fail(QStringLiteral("no %1").arg(QString::fromLatin1(name)));
    return found;
}

// No button may come out blank, whatever icon theme the machine has.
void checkIcons(QWidget *window)
{
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->toolButtonStyle() == Qt::ToolButtonTextOnly || button->objectName().isEmpty()
            || button->arrowType() != Qt::NoArrow)
            continue;
        if (button->icon().pixmap(16, 16).isNull())
            fail(QStringLiteral("%1 has no icon").arg(button->objectName()));
    }
}

void waitLoaded(TMDIChild *page, QSignalSpy &complete)
{
    if (!complete.wait(15000))
        fail(QStringLiteral("the page did not load: %1").arg(page->statusText()));
    settle(600);
}

// Types an address into the page window's box and presses Enter, as a user does.
void openAddress(TMDIChild *page, const QString &address)
{
    QSignalSpy complete(page->browser(), &TWebBrowser::DownloadComplete);
    auto *box = child<QComboBox>(page, "ComboBox1");
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    // One key per character; the Cyrillic ones have no key code of their own.
    for (const QChar c : address)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return);
    waitLoaded(page, complete);
}

void pageCommand(TMDIChild *page, const char *name)
{
    child<QAction>(page, name)->trigger();
    settle(100);
}

// Under a bare X server nobody hands the focus back when Qt remaps the frame
// for its first web view; a window manager would.
void activate(QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        fail(QStringLiteral("%1 does not get the focus").arg(window->objectName()));
}

// A click into the window's address box, as a user moves from one window to another.
void focusPageWindow(TMDIChild *page)
{
    activate(page->window());
    auto *box = child<QComboBox>(page, "ComboBox1");
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {},
                      QPoint(4, box->lineEdit()->height() / 2));
    settle(100);
    if (!box->lineEdit()->hasFocus())
        fail(QStringLiteral("the click did not reach %1 (focus in %2, active window %3)")
                 .arg(page->windowTitle(),
                      QApplication::focusWidget() ? QString::fromLatin1(
                          QApplication::focusWidget()->metaObject()->className())
                                                  : QStringLiteral("none"),
                      QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                   : QStringLiteral("none")));
}

TMDIChild *newPageWindow(TMainForm *frame)
{
    const int before = frame->pageWindowCount();
    child<QAction>(frame, "FileNew1")->trigger();
    settle(100);
    if (frame->pageWindowCount() != before + 1)
        fail(QStringLiteral("Ctrl+N opened no page window"));
    auto *page = qobject_cast<TMDIChild *>(frame->clientArea()->activeSubWindow());
    if (!page)
        fail(QStringLiteral("the new page window is not active"));
    checkIcons(page);
    return page;
}

} // namespace

int main(int argc, char *argv[])
{
    kelvane::Application app(argc, argv);
    // A steady caret: the same screen gives the same picture at every run.
    QApplication::setCursorFlashTime(0);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        fail(QStringLiteral("usage: kelvane-screenshots OUTPUT_DIR PAGES_DIR"));
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path()))
        fail(QStringLiteral("cannot make %1").arg(out.path()));

    // The pages sit where a user keeps such files; the address box shows the path.
    const QString pages = copyPages(args.at(2), QDir::tempPath() + QStringLiteral("/Страницы"));
    const auto page = [&](const char *name) {
        return pages + QLatin1Char('/') + QString::fromLatin1(name);
    };

    // Started from a folder with its own config.ini, as the program is.
    QTemporaryDir home;
    {
        QFile config(QDir(home.path()).filePath(QStringLiteral("config.ini")));
        const QByteArray text = kelvane::codepage::encode(
            QStringLiteral("[main]\r\nhomepage=%1\r\nshowcaptions=1\r\n").arg(page("index.html")));
        if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size())
            fail(QStringLiteral("cannot write config.ini"));
    }
    QDir::setCurrent(home.path());
    // The bookmarks beside this driver are its own; start with none.
    QFile::remove(kelvane::BookmarkFile::defaultFileName());

    int status = 0;
    {
        const auto windows = kelvane::createWindows();
        TMainForm *frame = windows->MainForm.get();
        frame->setGeometry(20, 20, 1280, 720);
        // The pointer stays out of the pictures' way.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
        frame->show();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame))
            fail(QStringLiteral("the frame was never shown"));
        settle();
        const QRect frameArea = frame->frameGeometry();
        for (const char *name : { "FileNew1", "FileOpen1", "FileSave1", "WindowCascade1",
                                  "WindowTileHorizontal1", "WindowTileVertical1" }) {
            if (child<QAction>(frame, name)->icon().pixmap(16, 16).isNull())
                fail(QStringLiteral("%1 has no icon").arg(QString::fromLatin1(name)));
        }

        // The empty frame, its first menu open.
        auto *menuBar = frame->menuBar();
        auto *fileMenu = child<QMenu>(frame, "File1");
        menuBar->setActiveAction(fileMenu->menuAction());
        settle();
        fileMenu->setActiveAction(child<QAction>(frame, "FileNew1"));
        settle();
        shoot(out.filePath(QStringLiteral("frame.png")), frameArea);
        QTest::keyClick(fileMenu, Qt::Key_Escape);
        QTest::keyClick(menuBar, Qt::Key_Escape);
        settle();

        // Two page windows side by side.
        TMDIChild *left = newPageWindow(frame);
        openAddress(left, page("baikal.html"));
        TMDIChild *right = newPageWindow(frame);
        openAddress(right, page("blini.html"));
        child<QAction>(frame, "WindowTileVertical1")->trigger();
        frame->clientArea()->setActiveSubWindow(left);
        settle();
        shoot(out.filePath(QStringLiteral("pages.png")), frameArea);

        // The bookmarks panel, with pages added from the page menu of both windows.
        // Each window reads the bookmark file again when the user comes to it.
        pageCommand(left, "N4");
        focusPageWindow(right);
        pageCommand(right, "N4");
        focusPageWindow(left);
        for (const char *name : { "sad.html", "index.html" }) {
            openAddress(left, page(name));
            pageCommand(left, "N4");
        }
        right->close();
        settle();
        left->showMaximized();
        frame->clientArea()->setActiveSubWindow(left);
        settle();
        child<QToolButton>(left, "SpeedButton1")->click();
        settle();
        auto *list = child<QListView>(left, "ListBox1");
        if (list->model()->rowCount() != 4)
            fail(QStringLiteral("%1 bookmarks instead of 4").arg(list->model()->rowCount()));
        {
            QSignalSpy complete(left->browser(), &TWebBrowser::DownloadComplete);
            const QRect row = list->visualRect(list->model()->index(3, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            waitLoaded(left, complete);
        }
        shoot(out.filePath(QStringLiteral("bookmarks.png")), frameArea);

        // The text window over the frame, showing the page's source.
        pageCommand(left, "N1");
        TForm2 *text = windows->Form2.get();
        if (!text->isVisible())
            fail(QStringLiteral("the text window did not open"));
        text->setGeometry(frameArea.x() + 380, frameArea.y() + 150, 700, 460);
        text->activateWindow();
        settle(500);
        if (!child<QPlainTextEdit>(text, "Memo1")
                 ->toPlainText()
                 .contains(QStringLiteral("Календарь огородника")))
            fail(QStringLiteral("the text window does not show the page"));
        shoot(out.filePath(QStringLiteral("text.png")), frameArea);
        text->hide();
        settle();

        // The find bar under a page, a word typed into it, its matches counted.
        openAddress(left, page("baikal.html"));
        left->findBar()->open();
        settle();
        auto *field = child<QLineEdit>(left, "FindField");
        for (const QChar c : QStringLiteral("Байкал"))
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle(800);
        const QString count = child<QLabel>(left, "FindCount")->text();
        if (!count.startsWith(QStringLiteral("1 из ")))
            fail(QStringLiteral("the find bar counts %1").arg(count));
        shoot(out.filePath(QStringLiteral("find.png")), frameArea);
        left->findBar()->closeBar();
        settle();

        // The about box over the frame.
        QTimer::singleShot(0, frame, [&] {
            QWidget *box = nullptr;
            for (int i = 0; i < 100 && !box; ++i) {
                settle(50);
                box = QApplication::activeModalWidget();
            }
            if (!box) {
                status = 1;
                std::fprintf(stderr, "kelvane-screenshots: the about box did not open\n");
                return;
            }
            settle(400);
            const QRect around = box->frameGeometry().adjusted(-90, -70, 90, 70);
            shoot(out.filePath(QStringLiteral("about.png")), around.intersected(frameArea));
            QTest::keyClick(box, Qt::Key_Return);
        });
        child<QAction>(frame, "HelpAbout1")->trigger();
        settle();
    }
    return status;
}
