#include "frame/about.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "text/textwindow.h"
#include "ui/filedialog.h"
#include "ui/handlers.h"
#include "ui/messages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "support/child.h"
#include "support/filedialogs.h"
#include "support/modals.h"
#include "support/program.h"

#include <algorithm>
#include <functional>
#include <optional>

using namespace kelvane;
using namespace kelvane::test;

namespace {

QAction *action(TMainForm &frame, const char *name)
{
    auto *a = frame.findChild<QAction *>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

QMdiSubWindow *addSubWindow(TMainForm &frame)
{
    QMdiSubWindow *window = frame.clientArea()->addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(200, 150);
    window->show();
    return window;
}

} // namespace

class TestFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void menuBarOrder();
    void enabledStates();
    void menuOpeningRecomputesStates();
    void hints();
    void hintsAlongTheMenuBar();
    void applicationShortcutFromAnotherWindow();

    void settings_data();
    void settings();
    void settingsFailure_data();
    void settingsFailure();
    void settingsFromCurrentDirectory();
    void unreadableSettings();

    void messageBox();
    void messageWrapsAtHalfTheScreen_data();
    void messageWrapsAtHalfTheScreen();
    void failureReportText_data();
    void failureReportText();
    void failurePolicies();
    void escapedFailureReachesReport();

    void windowCommands();
    void cascadeKeepsTitleBarsInView();
    void pageWindowsOpenInsideTheArea_data();
    void pageWindowsOpenInsideTheArea();
    void closeCommand();
    void exitEndsProgramWithOtherWindowShown();

    void openDialog();
    void openDialogKeepsNameFolderAndFilter();
    void openDialogFiltersIgnoreCase();
    void fileDialogStateIsKeptInOwnFolder();
    void openDialogOverTheAskingWindow();

    void aboutBox();
    void aboutBoxKeysAndPosition();

private:
    std::unique_ptr<Program> m_program;
    TMainForm &frame() { return m_program->frame(); }

    void enterProgram(const std::optional<QByteArray> &config);
    void makeFrame(const QByteArray &config);
};

void TestFrame::enterProgram(const std::optional<QByteArray> &config)
{
    m_program.reset(); // back to the first directory before the next one is entered
    m_program = std::make_unique<Program>(config);
}

void TestFrame::makeFrame(const QByteArray &config)
{
    enterProgram(config);
    m_program->createWindows();
}

void TestFrame::init()
{
    makeFrame("homepage=about:blank\r\n");
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
}

void TestFrame::cleanup()
{
    m_program.reset();
}

void TestFrame::commands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("hasIcon");

    const QKeySequence none;
    QTest::newRow("new") << "FileNew1"
                         << "&Создать окно" << QKeySequence(Qt::CTRL | Qt::Key_N)
                         << "Создать пустое окно" << true;
    QTest::newRow("open") << "FileOpen1"
                          << "&Открыть с диска" << QKeySequence(Qt::CTRL | Qt::Key_O)
                          << "Открыть с диска" << true;
    QTest::newRow("close") << "FileClose1"
                           << "&Закрыть" << none << "Закрыть активную страницу" << false;
    QTest::newRow("save") << "FileSave1"
                          << "&Сохранить как..." << QKeySequence(Qt::CTRL | Qt::Key_S)
                          << "Сохранить открытую страницу на диск" << true;
    QTest::newRow("exit") << "FileExit1"
                          << "В&ыход из программы" << none << "Выйти из Kelvane" << false;
    QTest::newRow("cascade") << "WindowCascade1"
                             << "&Каскадом" << none << "Cascade" << true;
    QTest::newRow("tile h") << "WindowTileHorizontal1"
                            << "По &Горизонтали" << none << "Tile Horizontally" << true;
    QTest::newRow("tile v") << "WindowTileVertical1"
                            << "По &Вертикали" << none << "Tile Vertically" << true;
    QTest::newRow("minimize") << "WindowMinimizeAll1"
                              << "&Свернуть все" << none << "Minimize All" << false;
    QTest::newRow("about") << "HelpAbout1"
                           << "&О программе..." << none
                           << "Displays program information, version number, and copyright"
                           << false;
}

void TestFrame::commands()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, hint);
    QFETCH(bool, hasIcon);

    QAction *a = action(frame(), name.toLatin1().constData());
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(a->statusTip(), hint);
    QCOMPARE(!a->icon().isNull(), hasIcon);
    if (!shortcut.isEmpty())
        QCOMPARE(a->shortcutContext(), Qt::ApplicationShortcut);
}

void TestFrame::menuBarOrder()
{
    QStringList seen;
    for (QAction *top : frame().menuBar()->actions()) {
        QStringList entries;
        for (QAction *a : top->menu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        seen << top->text() + QLatin1String(": ") + entries.join(QLatin1String(" / "));
    }
    QCOMPARE(seen,
             QStringList({ "&Страница: &Создать окно / &Открыть с диска / &Закрыть / "
                           "&Сохранить как... / - / В&ыход из программы",
                           "&Окно: &Каскадом / По &Горизонтали / По &Вертикали / &Свернуть все",
                           "&Справка: &О программе..." }));
}

void TestFrame::enabledStates()
{
    const QStringList windowCommands = { "FileClose1", "WindowCascade1", "WindowTileHorizontal1",
                                         "WindowTileVertical1", "WindowMinimizeAll1" };
    for (const QString &name : windowCommands)
        QVERIFY2(!action(frame(), name.toLatin1())->isEnabled(), qPrintable(name));
    QVERIFY(!action(frame(), "FileSave1")->isEnabled());
    QVERIFY(action(frame(), "FileNew1")->isEnabled());
    QVERIFY(action(frame(), "FileOpen1")->isEnabled());
    QVERIFY(action(frame(), "FileExit1")->isEnabled());
    QVERIFY(action(frame(), "HelpAbout1")->isEnabled());

    addSubWindow(frame());
    for (const QString &name : windowCommands)
        QVERIFY2(action(frame(), name.toLatin1())->isEnabled(), qPrintable(name));
    QVERIFY(!action(frame(), "FileSave1")->isEnabled());
}

void TestFrame::menuOpeningRecomputesStates()
{
    QMdiSubWindow *window = addSubWindow(frame());
    QVERIFY(action(frame(), "WindowCascade1")->isEnabled());
    // Deleting a window directly tells the frame nothing; opening the menu must.
    delete window;
    auto *windowMenu = frame().findChild<QMenu *>(QStringLiteral("Window1"));
    windowMenu->popup(frame().mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(windowMenu->isVisible());
    QVERIFY(!action(frame(), "WindowCascade1")->isEnabled());
    QVERIFY(!action(frame(), "FileClose1")->isEnabled());
    windowMenu->hide();
}

void TestFrame::hints()
{
    QSignalSpy spy(&frame(), &TMainForm::hintChanged);
    auto *file = frame().findChild<QMenu *>(QStringLiteral("File1"));
    file->popup(frame().mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(file->isVisible());

    // The greyed entry is highlighted too, so its hint is shown.
    QAction *save = action(frame(), "FileSave1");
    QVERIFY(!save->isEnabled());
    QTest::mouseMove(file, file->actionGeometry(save).center());
    QTRY_COMPARE(file->activeAction(), save);
    QTRY_VERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("Сохранить открытую страницу на диск"));

    // The same hint again is not sent again: the next hint sent is the next entry's.
    const auto count = spy.count();
    QTest::mouseMove(file, file->actionGeometry(save).center() + QPoint(3, 0));
    QAction *exit = action(frame(), "FileExit1");
    QTest::mouseMove(file, file->actionGeometry(exit).center());
    QTRY_COMPARE(spy.last().at(0).toString(), QStringLiteral("Выйти из Kelvane"));
    QCOMPARE(spy.count(), count + 1);

    file->hide();
    QTRY_COMPARE(spy.last().at(0).toString(), QString());
}

void TestFrame::hintsAlongTheMenuBar()
{
    QSignalSpy spy(&frame(), &TMainForm::hintChanged);
    QMenuBar *bar = frame().menuBar();
    auto *file = frame().findChild<QMenu *>(QStringLiteral("File1"));
    auto *window = frame().findChild<QMenu *>(QStringLiteral("Window1"));
    const auto title = [&](QMenu *menu) {
        return bar->actionGeometry(menu->menuAction()).center();
    };
    // A real pointer's moves: QTest's moves without a button only set the cursor.
    const auto move = [](QWidget *widget, QPoint pos) {
        QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    const auto last = [&] {
        return spy.isEmpty() ? QStringLiteral("<none>") : spy.last().at(0).toString();
    };

    // The mouse passing over the bar with no menu open shows nothing: the first hint
    // is the one of the menu clicked open next.
    move(bar, title(file));
    move(bar, title(window));
    QTest::mouseClick(bar, Qt::LeftButton, {}, title(file));
    QTRY_VERIFY(file->isVisible());
    QCOMPARE(last(), QStringLiteral("File related commands"));
    QCOMPARE(spy.count(), 1);

    // Along the bar to the next menu: its hint stays, the first menu closing does not empty it.
    // The open menu has the mouse, as it has under a real pointer grab.
    const auto overBar = [&](QMenu *open, QMenu *next) {
        move(open, open->mapFromGlobal(bar->mapToGlobal(title(next))));
    };
    overBar(file, window);
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(!file->isVisible());
    QCOMPARE(last(), QStringLiteral("Выравнивание окон"));

    // A separator counts as the empty hint.
    overBar(window, file);
    QTRY_VERIFY(file->isVisible());
    move(file, file->actionGeometry(action(frame(), "FileSave1")).center());
    QTRY_COMPARE(last(), QStringLiteral("Сохранить открытую страницу на диск"));
    QAction *separator = nullptr;
    for (QAction *entry : file->actions()) {
        if (entry->isSeparator())
            separator = entry;
    }
    QVERIFY(separator);
    move(file, file->actionGeometry(separator).center());
    QTRY_COMPARE(last(), QString());

    move(file, file->actionGeometry(action(frame(), "FileExit1")).center());
    QTRY_COMPARE(last(), QStringLiteral("Выйти из Kelvane"));
    // Escape goes back to the highlighted title, a second one leaves the menus.
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
    QTRY_COMPARE(last(), QStringLiteral("File related commands"));
    QTest::keyClick(bar, Qt::Key_Escape);
    QTRY_COMPARE(last(), QString());
}

void TestFrame::applicationShortcutFromAnotherWindow()
{
    QWidget other;
    auto *edit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();

    QSignalSpy news(action(frame(), "FileNew1"), &QAction::triggered);
    QSignalSpy saves(action(frame(), "FileSave1"), &QAction::triggered);
    QTest::keyClick(edit, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(news.count(), 1);
    // Ctrl+S belongs to a greyed command: nothing happens.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 0);

    // Ctrl+O runs the open dialog as the menu entry does; cancelling it opens nothing.
    const int pages = frame().pageWindowCount();
    ModalAnswerer dialog({ ModalAnswerer::after(
        [](QWidget *modal) { QVERIFY(qobject_cast<QFileDialog *>(modal)); }, Qt::Key_unknown) });
    QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialog.handled(), 1);
    QCOMPARE(frame().pageWindowCount(), pages);
}

void TestFrame::settings_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("case of the name")
        << QByteArray("ShowCaptions=0\r\n") << QByteArray("showcaptions") << QByteArray("0");
    QTest::newRow("space before =")
        << QByteArray("showcaptions = 0\r\n") << QByteArray("showcaptions") << QByteArray();
    QTest::newRow("space after value")
        << QByteArray("showcaptions=0 \r\n") << QByteArray("showcaptions") << QByteArray("0 ");
    QTest::newRow("first wins") << QByteArray("[main]\r\nhomepage=a\r\nhomepage=b\r\n")
                                << QByteArray("homepage") << QByteArray("a");
    QTest::newRow("empty value") << QByteArray("homepage=\r\n") << QByteArray("homepage")
                                 << QByteArray();
    QTest::newRow("value with =") << QByteArray("HomePage=a=b") << QByteArray("homepage")
                                  << QByteArray("a=b");
    QTest::newRow("after a NUL") << QByteArray("a=1\r\n\0homepage=x", 16) << QByteArray("homepage")
                                 << QByteArray();
}

void TestFrame::settings()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    ModalAnswerer modal;
    makeFrame(config);
    // A box shown late would come before one the test shows after it.
    QVERIFY(modal.flush());
    QCOMPARE(modal.handled(), 0);
    QCOMPARE(frame().settings().valueOf(key), value);
}

void TestFrame::settingsFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("message");
    QTest::addColumn<int>("lines");

    QTest::newRow("missing") << "missing" << true << 0;
    QTest::newRow("directory") << "directory" << true << 0;
    QTest::newRow("0 bytes") << "empty" << false << 0;
    QTest::newRow("blank lines") << "blank" << false << 3;
    QTest::newRow("binary") << "binary" << false << 2;
    QTest::newRow("50 MB") << "huge" << false << 1000000;
}

void TestFrame::settingsFailure()
{
    QFETCH(QString, kind);
    QFETCH(bool, message);
    QFETCH(int, lines);

    enterProgram(std::nullopt);
    QFile file(m_program->configFile());
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(m_program->dir()).mkdir(QStringLiteral("config.ini")));
    } else if (kind != QLatin1String("missing")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("blank"))
            file.write("\r\n\r\n\r\n");
        if (kind == QLatin1String("binary"))
            file.write(QByteArray("\x01\xff\x80=\x7f\r\n\x02\n\0\0\0garbage", 19));
        if (kind == QLatin1String("huge")) {
            const QByteArray line = QByteArray(48, 'x') + "\r\n";
            for (int i = 0; i < 1000000; ++i)
                file.write(line);
        }
        file.close();
    }

    // The message comes once, before the frame is shown.
    QString text;
    bool frameVisible = true;
    QString caption;
    ModalAnswerer modal({ ModalAnswerer::after([&](QWidget *box) {
        text = box->findChild<QLabel *>(QStringLiteral("MessageText"))->text();
        caption = box->windowTitle();
        const QWidgetList windows = QApplication::topLevelWidgets();
        frameVisible = std::any_of(windows.begin(), windows.end(), [](QWidget *w) {
            return qobject_cast<TMainForm *>(w) && w->isVisible();
        });
    }) });
    m_program->createWindows();
    // A box shown late would come before one the test shows after it.
    QVERIFY(modal.flush());
    QCOMPARE(modal.handled(), message ? 1 : 0);
    if (message) {
        QCOMPARE(text, QStringLiteral("Невозможно загрузить данные из Config.ini!"));
        QCOMPARE(caption, QStringLiteral("Kelvane"));
        QVERIFY(!frameVisible);
    }
    QCOMPARE(frame().settings().count(), lines);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
}

namespace {

// Makes the windows where config.ini is there but the child may not read it, and reports
// what the user was shown: the boxes, their texts, and how many settings were read.
const ChildRole unreadableSettingsRole("unreadable settings", [](const QJsonObject &) {
    Application app(childArgc(), childArgv());
    Program program(QByteArray("homepage=http://example.org/\r\n"));
    if (!QFile::setPermissions(program.configFile(), QFile::WriteOwner))
        return QJsonObject { { "error", "cannot take the read permission from config.ini" } };
    if (QFile(program.configFile()).open(QIODevice::ReadOnly))
        return QJsonObject { { "skip", "this user reads files without read permission" } };
    ModalAnswerer modal;
    program.createWindows();
    // A box shown late would come before one the test shows after it.
    if (!modal.flush())
        return QJsonObject { { "error", "the test's own box never came" } };
    return QJsonObject { { "boxes", modal.handled() },
                         { "settings", int(program.frame().settings().count()) },
                         { "texts", QJsonArray::fromStringList(modal.texts()) } };
});

} // namespace

void TestFrame::unreadableSettings()
{
    // Root reads any file: the windows are made by a child that is not root.
    const ChildRun run = unreadableSettingsRole.run({}, ChildUser::Nobody);
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["boxes"].toInt(), 1);
    QCOMPARE(run.report["settings"].toInt(), 0);
    QCOMPARE(stringsOf(run.report["texts"]),
             QStringList { QStringLiteral("Невозможно загрузить данные из Config.ini!") });
}

void TestFrame::settingsFromCurrentDirectory()
{
    // The settings are read at creation from the current directory, never again.
    makeFrame("homepage=first\r\n");
    QFile file(m_program->configFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("homepage=second\r\n");
    file.close();
    QCOMPARE(frame().settings().valueOf("homepage"), QByteArray("first"));
}

void TestFrame::messageBox()
{
    const QString text = QString(QStringLiteral("Очень длинное сообщение ")).repeated(40);
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
        QRect geometry;
        QString caption;
        QString shown;
        int buttons = 0;
        ModalAnswerer modal({ ModalAnswerer::after(
            [&](QWidget *box) {
                caption = box->windowTitle();
                shown = box->findChild<QLabel *>(QStringLiteral("MessageText"))->text();
                geometry = box->frameGeometry();
                const auto all = box->findChildren<QPushButton *>();
                buttons = int(all.size());
                if (buttons == 1 && all[0]->text() == QLatin1String("OK")) {
                    QVERIFY(all[0]->isDefault());
                }
                QCOMPARE(box->findChildren<QLabel *>().size(), 1); // no icon
            },
            key) });
        showMessage(text);
        QCOMPARE(modal.handled(), 1);
        QCOMPARE(caption, QStringLiteral("Kelvane"));
        QCOMPARE(shown, text);
        QCOMPARE(buttons, 1);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(geometry.width() <= screen.width() / 2 + 60,
                 qPrintable(QString::number(geometry.width())));
        QVERIFY(geometry.width() >= screen.width() / 2 - 60);
        QVERIFY(qAbs(geometry.center().x() - screen.center().x()) <= 2);
        QVERIFY(qAbs(geometry.center().y() - screen.center().y()) <= 2);
    }
}

void TestFrame::messageWrapsAtHalfTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("halves"); // the text's width on one line, in half screens, rounded up

    QTest::newRow("fixed message") << QStringLiteral("Невозможно открыть!") << 1;
    QTest::newRow("settings message")
        << QStringLiteral("Невозможно загрузить данные из Config.ini!") << 1;
    QTest::newRow("two and a half halves") << QString() << 3;
}

void TestFrame::messageWrapsAtHalfTheScreen()
{
    QFETCH(QString, text);
    QFETCH(int, halves);
    const int half = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    const QFontMetrics metrics(QApplication::font());
    if (text.isEmpty()) {
        while (metrics.horizontalAdvance(text) < half * 5 / 2)
            text += QStringLiteral("слово ");
        text.chop(1);
    }

    int width = 0;
    int lines = 0;
    ModalAnswerer modal({ ModalAnswerer::after([&](QWidget *box) {
        auto *label = box->findChild<QLabel *>(QStringLiteral("MessageText"));
        width = label->width();
        lines = label->height() / label->fontMetrics().lineSpacing();
    }) });
    showMessage(text);
    QCOMPARE(modal.handled(), 1);
    QVERIFY2(width <= half, qPrintable(QString::number(width)));
    QCOMPARE(lines, halves);
    if (halves == 1) // one line as wide as the text
        QVERIFY2(qAbs(width - metrics.horizontalAdvance(text)) <= 2,
                 qPrintable(QString::number(width)));
    else // broken only where the next word would pass half the screen
        QVERIFY2(width >= half - metrics.horizontalAdvance(QStringLiteral(" слово")),
                 qPrintable(QString::number(width)));
}

void TestFrame::failureReportText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "Stream write error"
                            << "Stream write error.";
    QTest::newRow("digit") << "List index out of bounds (5"
                           << "List index out of bounds (5.";
    QTest::newRow("bracket") << "List index out of bounds (5)"
                             << "List index out of bounds (5)";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("bang") << "Стоп!"
                          << "Стоп!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("space") << "a "
                           << "a ";
    QTest::newRow("slash") << "/tmp/"
                           << "/tmp/.";
    QTest::newRow("cyrillic") << "Ошибка"
                              << "Ошибка.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFrame::failureReportText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(kelvane::failureReportText(text), shown);
}

void TestFrame::failurePolicies()
{
    auto failing = [] { throw Failure(QStringLiteral("Cannot open file x")); };

    {
        ModalAnswerer none;
        ignoreFailures(failing)();
        // A box shown late would come before one the test shows after it.
        QVERIFY(none.flush());
        QCOMPARE(none.handled(), 0);
    }

    QString text;
    {
        ModalAnswerer message({ ModalAnswerer::after([&](QWidget *box) {
            text = box->findChild<QLabel *>(QStringLiteral("MessageText"))->text();
        }) });
        showOnFailure(QStringLiteral("Невозможно открыть!"), failing)();
        QCOMPARE(message.handled(), 1);
    }
    QCOMPARE(text, QStringLiteral("Невозможно открыть!"));

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    ModalAnswerer report({ ModalAnswerer::after([&](QWidget *box) {
        auto *messageBox = qobject_cast<QMessageBox *>(box);
        QVERIFY(messageBox);
        icon = messageBox->icon();
        text = messageBox->text();
        caption = messageBox->windowTitle();
    }) });
    reportFailures(failing)();
    QCOMPARE(report.handled(), 1);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(caption, QStringLiteral("Kelvane"));
    QCOMPARE(text, QStringLiteral("Cannot open file x."));

    // A handler that takes a signal's arguments gets them through the wrapper.
    QLineEdit edit;
    QString got;
    QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                     reportFailures([&](const QString &t) { got = t; }));
    edit.setText(QStringLiteral("abc"));
    QCOMPARE(got, QStringLiteral("abc"));
}

namespace {
class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw Failure(QStringLiteral("Unable to insert a line"));
        return QObject::event(e);
    }
};
} // namespace

void TestFrame::escapedFailureReachesReport()
{
    Thrower thrower;
    QString text;
    ModalAnswerer report({ ModalAnswerer::after(
        [&](QWidget *box) { text = qobject_cast<QMessageBox *>(box)->text(); }) });
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(report.handled(), 1);
    QCOMPARE(text, QStringLiteral("Unable to insert a line."));
    // The program goes on.
    QVERIFY(frame().isVisible());
}

void TestFrame::windowCommands()
{
    QList<QMdiSubWindow *> windows;
    for (int i = 0; i < 3; ++i)
        windows << addSubWindow(frame());
    const QRect area = frame().clientArea()->viewport()->rect();

    action(frame(), "WindowTileHorizontal1")->trigger();
    int height = 0;
    for (QMdiSubWindow *w : windows) {
        QCOMPARE(w->geometry().left(), area.left());
        QCOMPARE(w->geometry().width(), area.width());
        height += w->geometry().height();
    }
    QCOMPARE(height, area.height());
    QSet<int> tops;
    for (QMdiSubWindow *w : windows)
        tops.insert(w->geometry().top());
    QCOMPARE(tops.size(), 3);

    action(frame(), "WindowTileVertical1")->trigger();
    int width = 0;
    QSet<int> lefts;
    for (QMdiSubWindow *w : windows) {
        QCOMPARE(w->geometry().top(), area.top());
        QCOMPARE(w->geometry().height(), area.height());
        width += w->geometry().width();
        lefts.insert(w->geometry().left());
    }
    QCOMPARE(width, area.width());
    QCOMPARE(lefts.size(), 3);

    action(frame(), "WindowCascade1")->trigger();
    QSet<int> cascaded;
    for (QMdiSubWindow *w : windows)
        cascaded.insert(w->geometry().top());
    QCOMPARE(cascaded.size(), 3);

    // A minimised window is left alone by tiling, and the tiles leave it uncovered.
    windows[0]->showMinimized();
    const QRect icon = windows[0]->geometry();
    QVERIFY(icon.bottom() >= area.center().y());
    for (const char *tile : { "WindowTileHorizontal1", "WindowTileVertical1" }) {
        action(frame(), tile)->trigger();
        QVERIFY(windows[0]->isMinimized());
        QCOMPARE(windows[0]->geometry(), icon);
        QVERIFY(!windows[1]->geometry().intersects(icon));
        QVERIFY(!windows[2]->geometry().intersects(icon));
        QCOMPARE(windows[1]->geometry().united(windows[2]->geometry()),
                 QRect(area.topLeft(), QPoint(area.right(), icon.top() - 1)));
    }

    action(frame(), "WindowMinimizeAll1")->trigger();
    for (QMdiSubWindow *w : windows)
        QVERIFY(w->isMinimized());
}

void TestFrame::cascadeKeepsTitleBarsInView()
{
    QList<QMdiSubWindow *> windows;
    for (int i = 0; i < 5; ++i)
        windows << addSubWindow(frame());
    windows[4]->showMinimized();
    const QRect icon = windows[4]->geometry();
    windows[0]->showMaximized();
    frame().clientArea()->setActiveSubWindow(windows[1]);
    const QRect area = frame().clientArea()->viewport()->rect();

    action(frame(), "WindowCascade1")->trigger();

    const auto stack = frame().clientArea()->subWindowList(QMdiArea::StackingOrder);
    QList<QMdiSubWindow *> cascaded;
    for (QMdiSubWindow *w : stack) {
        if (!w->isMinimized())
            cascaded << w;
    }
    QCOMPARE(cascaded.size(), 4);
    // The active window ends on top, at the last step, still active.
    QCOMPARE(cascaded.constLast(), windows[1]);
    QCOMPARE(frame().clientArea()->activeSubWindow(), windows[1]);
    for (int i = 0; i < cascaded.size(); ++i) {
        const QRect own = cascaded[i]->geometry();
        QVERIFY(!cascaded[i]->isMaximized());
        QVERIFY(area.contains(own));
        QVERIFY(!own.intersects(icon));
        if (i > 0)
            QVERIFY(own.top() > cascaded[i - 1]->geometry().top());
        // The title bar's top-left corner: no window stacked above covers it.
        const QPoint corner = own.topLeft() + QPoint(4, 4);
        for (int j = i + 1; j < cascaded.size(); ++j)
            QVERIFY2(!cascaded[j]->geometry().contains(corner), qPrintable(QString::number(i)));
    }
    QVERIFY(windows[4]->isMinimized());
    QCOMPARE(windows[4]->geometry(), icon);
}

namespace {

// Starts the program as its main() does, on a screen of the given size at the given scale
// factor (the frame at the size asked, if one is), opens three page windows and reports
// the area's size and where each window is.
const ChildRole pageWindowsRole("page windows", [](const QJsonObject &request) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    const QJsonObject screen { { "name", "screen" },
                               { "width", request["width"] },
                               { "height", request["height"] } };
    if (!writeFile(config,
                   QJsonDocument(QJsonObject { { "screens", QJsonArray { screen } } }).toJson()))
        return QJsonObject { { "error", "cannot write the screen's description" } };
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", request["scale"].toString().toLatin1());
    Application app(childArgc(), childArgv());
    Program program(QByteArray("homepage=about:blank\r\n"));
    TMainForm &frame = *program.createWindows().MainForm;
    if (request.contains(QLatin1String("frame")))
        frame.resize(request["frame"][0].toInt(), request["frame"][1].toInt());
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame))
        return QJsonObject { { "error", "the frame was never shown" } };
    QJsonArray windows;
    for (int i = 0; i < 3; ++i) {
        action(frame, "FileNew1")->trigger();
        QMdiSubWindow *window = frame.clientArea()->currentSubWindow();
        if (!window)
            return QJsonObject { { "error", "no page window was made" } };
        const QRect r = window->geometry();
        windows.append(QJsonArray { r.x(), r.y(), r.width(), r.height() });
    }
    const QSize area = frame.clientArea()->viewport()->size();
    return QJsonObject { { "area", QJsonArray { area.width(), area.height() } },
                         { "windows", windows } };
});

} // namespace

void TestFrame::pageWindowsOpenInsideTheArea_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QSize>("screen");
    // None: the size the program's start gives it.
    QTest::addColumn<QSize>("frame");

    const QSize full(1920, 1080);
    QTest::newRow("2 on 1920x1080") << QStringLiteral("2") << full << QSize();
    QTest::newRow("1.5 on 1366x768") << QStringLiteral("1.5") << QSize(1366, 768) << QSize();
    QTest::newRow("1.5 on 1920x1080") << QStringLiteral("1.5") << full << QSize();
    QTest::newRow("1 on 1920x1080") << QStringLiteral("1") << full << QSize();
    QTest::newRow("frame narrower than a window") << QStringLiteral("1") << full << QSize(180, 240);
}

void TestFrame::pageWindowsOpenInsideTheArea()
{
    QFETCH(QString, scale);
    QFETCH(QSize, screen);
    QFETCH(QSize, frame);

    // The scale factor is read as the application object is made: a child of its own.
    QJsonObject request { { "scale", scale },
                          { "width", screen.width() },
                          { "height", screen.height() } };
    if (frame.isValid())
        request["frame"] = QJsonArray { frame.width(), frame.height() };
    const ChildRun run = pageWindowsRole.run(request);
    KELVANE_VERIFY_CHILD(run);
    const QJsonArray size = run.report["area"].toArray();
    const QRect area(0, 0, size[0].toInt(), size[1].toInt());
    const QJsonArray windows = run.report["windows"].toArray();
    QCOMPARE(windows.size(), 3);
    for (const QJsonValue &value : windows) {
        const QJsonArray w = value.toArray();
        const QRect window(w[0].toInt(), w[1].toInt(), w[2].toInt(), w[3].toInt());
        // Wider or higher than the area, it starts at its left or top edge: its title
        // bar's left end and its menu stay in view.
        const auto placed = [](int at, int size, int room) {
            return size <= room ? at >= 0 && at + size <= room : at == 0;
        };
        QVERIFY2(placed(window.x(), window.width(), area.width())
                     && placed(window.y(), window.height(), area.height()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in an area of %5x%6")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())
                                .arg(area.width())
                                .arg(area.height())));
    }
}

void TestFrame::closeCommand()
{
    addSubWindow(frame());
    QMdiSubWindow *second = addSubWindow(frame());
    frame().clientArea()->setActiveSubWindow(second);
    QPointer<QMdiSubWindow> watch(second);
    action(frame(), "FileClose1")->trigger();
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(frame().pageWindowCount(), 1);
}

void TestFrame::exitEndsProgramWithOtherWindowShown()
{
    QWidget other; // stands in for the text window
    other.show();
    addSubWindow(frame());
    addSubWindow(frame());
    bool timedOut = false;
    QTimer::singleShot(20, &frame(), [this] { action(frame(), "FileExit1")->trigger(); });
    QTimer::singleShot(5000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
    QVERIFY(!frame().isVisible());
}

void TestFrame::openDialog()
{
    QFileDialog *dialog = frame().openDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Открыть в Kelvane"));
    QCOMPARE(dialog->nameFilters(),
             QStringList({ "Страницы HTML (*.*htm*)", "Текст (*.txt)", "Все файлы (*)" }));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);

    // Qt's own texts are Russian.
    auto *box = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    QVERIFY2(texts.contains(QStringLiteral("&Открыть"))
                 || texts.contains(QStringLiteral("Открыть")),
             qPrintable(texts.join(QLatin1Char(','))));
    QVERIFY2(texts.contains(QStringLiteral("Отмена")), qPrintable(texts.join(QLatin1Char(','))));

    // A name that does not exist is accepted and comes back as a full path.
    QTemporaryDir dir;
    ModalAnswerer modal1({ ModalAnswerer::after([&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        QVERIFY(d);
        d->setDirectory(dir.path());
        fileNameEdit(d)->setText(QStringLiteral("нет такого.html"));
    }) });
    QVERIFY(frame().executeOpenDialog());
    QCOMPARE(frame().openDialogFileName(), dir.path() + QStringLiteral("/нет такого.html"));

    ModalAnswerer modal2({ ModalAnswerer::press(Qt::Key_Escape) });
    QVERIFY(!frame().executeOpenDialog());
}

void TestFrame::openDialogOverTheAskingWindow()
{
    // Asked for from the text window, the dialog stands over it, so closing it
    // hands the activation back to the text window.
    TForm2 *text = m_program->windows()->Form2.get();
    text->show();
    text->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), text);
    QWidget *over = nullptr;
    {
        ModalAnswerer modal({ ModalAnswerer::after(
            [&](QWidget *box) { over = box->parentWidget(); }, Qt::Key_Escape) });
        text->findChild<QAction *>(QStringLiteral("N2"))->trigger();
        QCOMPARE(modal.handled(), 1);
    }
    QCOMPARE(over, text);

    // Lent, not given: the text window going does not take the dialog with it.
    m_program->windows()->Form2.reset();
    frame().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &frame());
    ModalAnswerer modal({ ModalAnswerer::after([&](QWidget *box) { over = box->parentWidget(); },
                                               Qt::Key_Escape) });
    QVERIFY(!frame().executeOpenDialog());
    QCOMPARE(modal.handled(), 1);
    QCOMPARE(over, &frame());
}

void TestFrame::openDialogKeepsNameFolderAndFilter()
{
    QTemporaryDir dir;
    ModalAnswerer modal3({ ModalAnswerer::after([&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        d->setDirectory(dir.path());
        d->selectNameFilter(QStringLiteral("Текст (*.txt)"));
        fileNameEdit(d)->setText(QStringLiteral("notes.txt"));
    }) });
    QVERIFY(frame().executeOpenDialog());

    QString folder, filter, name;
    ModalAnswerer modal4({ ModalAnswerer::after(
        [&](QWidget *modal) {
            auto *d = qobject_cast<QFileDialog *>(modal);
            folder = d->directory().absolutePath();
            filter = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText();
            name = fileNameEdit(d)->text();
        },
        Qt::Key_Escape) });
    QVERIFY(!frame().executeOpenDialog());
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    // Only the filter's name is shown.
    QCOMPARE(filter, QStringLiteral("Текст"));
    QCOMPARE(name, QStringLiteral("notes.txt"));
}

void TestFrame::fileDialogStateIsKeptInOwnFolder()
{
    const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
    QVERIFY(config.isAbsolute());
    QVERIFY(QDir(config.filePath(QStringLiteral("Kelvane"))).removeRecursively());
    QTemporaryDir visited;
    {
        std::unique_ptr<QFileDialog> dialog(makeFileDialog(
            nullptr, QStringLiteral("x"), "X", QFileDialog::AcceptOpen, {}));
        dialog->setDirectory(visited.path());
    }
    // What Qt's dialog keeps for the next run is the program's, open to the user alone.
    const QString own = config.filePath(QStringLiteral("Kelvane/QtProject.conf"));
    QFile kept(own);
    QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(own));
    QVERIFY(kept.readAll().contains(QUrl::fromLocalFile(visited.path()).toEncoded()));
    QCOMPARE(QFileInfo(config.filePath(QStringLiteral("Kelvane"))).permissions()
                 & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
    QVERIFY(!QFileInfo::exists(config.filePath(QStringLiteral("QtProject.conf"))));
}

void TestFrame::openDialogFiltersIgnoreCase()
{
    QTemporaryDir dir;
    for (const char *name : { "PAGE.HTML", "page.htm", "notes.txt", "README" }) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList pages, all;
    auto shown = [](QFileDialog *d) {
        QStringList names;
        auto *view = d->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            names << model->index(i, 0, root).data().toString();
        names.sort();
        return names;
    };
    ModalAnswerer modal5({ ModalAnswerer::after(
        [&](QWidget *modal) {
            auto *d = qobject_cast<QFileDialog *>(modal);
            d->setDirectory(dir.path());
            d->selectNameFilter(QStringLiteral("Страницы HTML (*.*htm*)"));
            QTRY_COMPARE(shown(d).size(), 2);
            pages = shown(d);
            d->selectNameFilter(QStringLiteral("Все файлы (*)"));
            QTRY_COMPARE(shown(d).size(), 4);
            all = shown(d);
        },
        Qt::Key_Escape) });
    frame().executeOpenDialog();
    QCOMPARE(pages, QStringList({ "PAGE.HTML", "page.htm" }));
    QCOMPARE(all, QStringList({ "PAGE.HTML", "README", "notes.txt", "page.htm" }));
}

void TestFrame::aboutBox()
{
    TAboutBox *box = m_program->windows()->AboutBox.get();
    QVERIFY(!box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("About"));
    QCOMPARE(box->size(), QSize(223, 130));
    QCOMPARE(box->minimumSize(), box->maximumSize());

    struct Expect
    {
        const char *name;
        QRect geometry;
        QString text;
    };
    const Expect labels[] = {
        { "Label1", QRect(62, 0, 99, 16), QStringLiteral("Kelvane") },
        { "Label2", QRect(62, 21, 99, 13), QStringLiteral("Версия 0.5b") },
        { "Label3", QRect(11, 43, 193, 13), QStringLiteral("Автор программы: Команда Kelvane") },
        { "Label4", QRect(56, 64, 109, 13), QStringLiteral("www.example.org") },
        { "Label5", QRect(64, 80, 91, 13), QStringLiteral("dev@example.org") },
    };
    for (const Expect &e : labels) {
        auto *label = box->findChild<QLabel *>(QString::fromLatin1(e.name));
        QVERIFY2(label, e.name);
        QCOMPARE(label->geometry(), e.geometry);
        QCOMPARE(label->text(), e.text);
        // The text fits its place.
        QVERIFY2(label->fontMetrics().horizontalAdvance(e.text) <= e.geometry.width(), e.name);
    }
    auto *label1 = box->findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(label1->font().bold());
    QCOMPARE(label1->font().pointSize(), 10);
    QCOMPARE(box->font().pointSize(), 8);

    auto *ok = box->findChild<QPushButton *>(QStringLiteral("OKButton"));
    QCOMPARE(ok->geometry(), QRect(104, 106, 113, 23));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());

    // Shown modally by the menu command, with the focus on OK.
    QWidget *focused = nullptr;
    bool modal = false;
    ModalAnswerer modal6({ ModalAnswerer::after([&](QWidget *w) {
        modal = w == box;
        focused = QApplication::focusWidget();
    }) });
    action(frame(), "HelpAbout1")->trigger();
    QVERIFY(modal);
    QCOMPARE(focused, ok);
    QVERIFY(!box->isVisible());
}

void TestFrame::aboutBoxKeysAndPosition()
{
    TAboutBox *box = m_program->windows()->AboutBox.get();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint firstCentre;
    bool stayedOpen = false;
    ModalAnswerer modal7({ ModalAnswerer::after([&](QWidget *) {
        firstCentre = box->geometry().center();
        QTest::keyClick(box, Qt::Key_Escape);
        stayedOpen = box->isVisible();
        box->move(box->pos() + QPoint(-40, 25));
    }) });
    box->execute();
    QVERIFY(stayedOpen);
    QVERIFY(qAbs(firstCentre.x() - screen.center().x()) <= 2);
    QVERIFY(qAbs(firstCentre.y() - screen.center().y()) <= 2);

    QPoint secondCentre;
    ModalAnswerer modal8(
        { ModalAnswerer::after([&](QWidget *) { secondCentre = box->geometry().center(); }) });
    box->execute();
    QCOMPARE(secondCentre, firstCentre + QPoint(-40, 25));
}

KELVANE_PROGRAM_TEST_MAIN(TestFrame)

#include "tst_frame.moc"
