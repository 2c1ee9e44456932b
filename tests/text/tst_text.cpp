/*
 * Drives the text window TForm2 through its menu commands, its save dialog and direct calls, and
 * compares the text shown and the bytes written with expected values. QTest runs init() before and
 * cleanup() after each test function and each data row, so every run has a new window and an empty
 * temporary folder. Opening asks a callback that returns m_openChoice, while the save dialog and
 * message boxes do appear and are answered by a ModalAnswerer, created before the command that
 * brings them up. Functions ending in _data fill the table their namesakes fetch from. Two tests
 * save in a child process, since a file-size limit or another user would otherwise affect the test
 * program itself.
 */
#include "core/codepage.h"
#include "core/failure.h"
#include "text/textwindow.h"
#include "ui/language.h"

#include "support/child.h"
#include "support/filedialogs.h"
#include "support/files.h"
#include "support/modals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kelvane::test;

namespace {

// Looks up the filter box by the object name Qt gives it in its own widget-based file dialog. A
// native system dialog has no such child, and the result would then be null.
QComboBox *fileTypeCombo(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
}

// KELVANE_FIXTURES has to expand to a string literal, because it is joined to "/text/" at compile
// time. The name is read as Latin-1, so fixture names must stay within that set.
QString pageFixture(const char *name = "page.htm")
{
    return QStringLiteral(KELVANE_FIXTURES "/text/") + QLatin1String(name);
}

// Stands for a name that is no local file. Tests compare with it to decide whether to pass a name
// as it is or to join it to the temporary folder with path().
const QString webAddress = QStringLiteral("http://example.org");

} // namespace

// QTest runs the private slots in the order they are declared, but no test relies on an earlier
// one: the form, the folder, the open answer and the run counter are all set anew by init().
class TestText : public QObject
{
    Q_OBJECT

public:
    // A child run hands over to its role before QTest makes the application object.
    static void initMain() { runChildRoleIfAsked(); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void saveDialog();
    void menuBarCommandsByMouseAndKeyboard();
    void frameShortcutsPassThrough();

    void everyByteSurvivesOpenAndSave();
    void readAndWritten_data();
    void readAndWritten();
    void typedTextSaved();
    void editedTextKeepsEncoding_data();
    void editedTextKeepsEncoding();
    void encodingFollowsTheText();
    void wrapBreaksNotWritten();
    void longRunsWrap_data();
    void longRunsWrap();
    void defaultSuffix_data();
    void defaultSuffix();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void completionListGoesWithTheDialog();
    void choosingFilterGivesItsExtension();
    void saveDialogKeepsFilterNameFolder();
    void cancelChangesNothing();
    void cyrillicFileNames();
    void openFailure_data();
    void openFailure();
    void saveFailureShowsMessage();
    void diskFullKeepsEarlierFile();
    void writableFileInReadOnlyFolder();

    void showAsText();
    void utf8PageShownAndSaved_data();
    void utf8PageShownAndSaved();
    void hiddenKeepsText_data();
    void hiddenKeepsText();
    void showAsTextFailure_data();
    void showAsTextFailure();
    void pageSaveReplacesHiddenText();
    void pageSaveFailedLoadKeepsText();

private:
    // Owned here and replaced for each run, so a pointer taken from memo(), command() or
    // saveDialog1() must not be kept beyond the test that took it.
    std::unique_ptr<TForm2> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
    // What the open callback answers: a file name, or no value for a cancelled dialog. It stays
    // set until changed, so a second "N2" would open the same file again.
    std::optional<QString> m_openChoice;
    // Counts calls of the open callback, which shows that the command did ask even when the answer
    // was a cancel and nothing else changed.
    int m_openRuns = 0;

    TForm2 &form() { return *m_form; }
    QPlainTextEdit *memo() { return m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")); }
    // Finds a menu command by object name. The result is null for an unknown name, and the callers
    // use it unchecked, so a renamed action crashes the test rather than failing it politely.
    QAction *command(const char *name)
    {
        return m_form->findChild<QAction *>(QString::fromLatin1(name));
    }
    // The window's own dialog, reachable before it is executed. Tests use this to read its filters
    // and to preset its folder and file name.
    QFileDialog *saveDialog1() { return m_form->saveDialog(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The check inside returns from this helper alone: if the window does not become active, the
    // failure is recorded but the calling test still runs on.
    void showForm();
    // "Открыть" of the text window, the open dialog answering with file.
    void openFile(const QString &file);
};

void TestText::initTestCase()
{
    // The file dialog's questions are Qt's own, in Russian as the program has them.
    kelvane::speakRussian(qApp);
}

// Order matters little here except that the folder must exist before a test asks path() for a name
// in it. The answer and the counter are cleared so that nothing carries over from the previous
// row.
void TestText::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_openChoice.reset();
    m_openRuns = 0;
    // The callback captures this and reads m_openChoice when it is called, not when the window is
    // made. A test can therefore choose or change the answer at any time before it triggers "N2".
    m_form = std::make_unique<TForm2>([this] {
        ++m_openRuns;
        return m_openChoice;
    });
}

// The window goes before the folder, so no window is left alive whose files and dialog folder have
// already been deleted.
void TestText::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

void TestText::showForm()
{
    form().show();
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
}

// Sets the answer first, since trigger() runs the command, callback included, before it returns.
// When the load is expected to fail, a ModalAnswerer must already exist to deal with the message.
void TestText::openFile(const QString &file)
{
    m_openChoice = file;
    command("N2")->trigger();
}

// Checks the window as constructed, hidden and without a parent, and then as shown. The geometry
// is compared only after showForm(), when the layout has given the menu bar and the text box their
// places.
void TestText::window()
{
    QVERIFY(!form().isVisible());
    QVERIFY(form().isWindow());
    QVERIFY(!form().parent());
    QCOMPARE(form().objectName(), QStringLiteral("Form2"));
    QCOMPARE(form().windowTitle(), QStringLiteral("Kelvane: Text"));
    showForm();
    // geometry() leaves out the window frame, so 447 by 289 is the inner area. The menu bar takes
    // its height from the 289 and the text box gets the rest at the full width of 447.
    QCOMPARE(form().geometry(), QRect(193, 107, 447, 289));
    QCOMPARE(form().palette().color(QPalette::Window), form().palette().color(QPalette::Button));
    QCOMPARE(form().font().pointSize(), 8);
    QCOMPARE(form().font().families().value(0), QStringLiteral("MS Sans Serif"));

    // The text box fills everything below the menu bar, and nothing limits it.
    QPlainTextEdit *edit = memo();
    QVERIFY(edit);
    QCOMPARE(form().centralWidget(), edit);
    QCOMPARE(edit->geometry(),
             QRect(0, form().menuBar()->height(), 447, 289 - form().menuBar()->height()));
    QCOMPARE(edit->font().pointSize(), 8);
    // Lines wrap at the width of the box, which matters because both scroll bars are switched off:
    // without wrapping, the end of a long line would have no bar to reach it by.
    QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Zero means no limit to QPlainTextEdit. A positive count would make it drop paragraphs from
    // the start of a long file, and a later save would lose them.
    QCOMPARE(edit->maximumBlockCount(), 0);
    QVERIFY(!edit->isReadOnly());

    // Three commands on the bar itself, none with a menu of its own.
    QMenuBar *bar = form().menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
    QStringList entries;
    for (QAction *a : bar->actions()) {
        QVERIFY2(!a->menu(), qPrintable(a->text()));
        entries << a->objectName() + QLatin1Char('=') + a->text();
    }
    QCOMPARE(entries, QStringList({ "N1=Сохранить на диск", "N2=Открыть", "N3=Выйти" }));
}

// The four files are chosen so that each filter gives a different count: two for pages, one for
// text, four for all files. The values are gathered while the dialog is open and compared after it
// has closed.
void TestText::saveDialog()
{
    for (const char *name : { "PAGE.HTML", "b.htm", "c.txt", "README" })
        QVERIFY(writeFile(path(QString::fromLatin1(name)), {}));

    // Lists the rows under the view's root, which are the entries of the current folder that pass
    // the filter. Sorting makes the result independent of the view's order; it goes by character
    // code, so capitals precede small letters and "README" comes before "b.htm".
    auto shown = [](QFileDialog *d) {
        auto *view = d->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        QStringList names;
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
            names << view->model()->index(i, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    QString title, firstFilter;
    QStringList filters, pages, texts, all;
    ModalAnswerer modals({ [&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        title = d->windowTitle();
        QComboBox *combo = fileTypeCombo(d);
        for (int i = 0; i < combo->count(); ++i)
            filters << combo->itemText(i);
        firstFilter = combo->currentText();
        d->setDirectory(m_dir->path());
        // Qt's file model reads folders in the background and filters later than the call that
        // asks for it, so the count is awaited before the names are taken.
        QTRY_COMPARE(shown(d).size(), 2);
        pages = shown(d);
        // selectNameFilter() is given the dialog's own complete filter string, taken by index,
        // because the combo box shows just the name part without the patterns.
        d->selectNameFilter(d->nameFilters().at(1));
        QTRY_COMPARE(shown(d).size(), 1);
        texts = shown(d);
        d->selectNameFilter(d->nameFilters().at(2));
        QTRY_COMPARE(shown(d).size(), 4);
        all = shown(d);
        d->reject();
    } });
    // The answer above ends in reject(), so a false result here is the dialog's cancel reported to
    // the caller.
    QVERIFY(!form().executeSaveDialog());
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1" }));
    QCOMPARE(title, QStringLiteral("Сохранить"));
    // Only the filters' names are shown, the first one chosen.
    QCOMPARE(filters, QStringList({ "HTML- страницы", "Текст", "Все файлы" }));
    QCOMPARE(firstFilter, QStringLiteral("HTML- страницы"));
    // Letter case does not matter, and "all files" includes names without a dot.
    QCOMPARE(pages, QStringList({ "PAGE.HTML", "b.htm" }));
    QCOMPARE(texts, QStringList({ "c.txt" }));
    QCOMPARE(all, QStringList({ "PAGE.HTML", "README", "b.htm", "c.txt" }));
}

// "N3" hides the window rather than destroying it, which lets the same form be shown again for the
// keyboard half of the test.
void TestText::menuBarCommandsByMouseAndKeyboard()
{
    QMenuBar *bar = form().menuBar();

    showForm();
    // actionGeometry() is in the menu bar's own coordinates, the same that mouseClick() expects
    // for its target widget.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(command("N3")).center());
    QTRY_VERIFY(!form().isVisible());

    // Alt reaches the bar; the arrows and Enter pick a command.
    showForm();
    memo()->setFocus();
    // Alt pressed and released with no other key in between is what moves the focus to the menu
    // bar. The first command becomes active, and two steps right go from "N1" over "N2" to "N3".
    QTest::keyClick(memo(), Qt::Key_Alt, Qt::AltModifier);
    QTRY_VERIFY(bar->activeAction());
    QCOMPARE(bar->activeAction(), command("N1"));
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction(), command("N3"));
    QTest::keyClick(bar, Qt::Key_Return);
    QTRY_VERIFY(!form().isVisible());
}

// Proves that the text box leaves Ctrl+N, Ctrl+O and Ctrl+S to the program's shortcuts while it
// has the focus. Each action must fire exactly once, and the text must stay as it was.
void TestText::frameShortcutsPassThrough()
{
    // The frame's program-wide commands, as the frame makes them.
    QWidget frame;
    QList<QSignalSpy *> spies;
    for (const QKeyCombination key :
         { Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::Key_O, Qt::CTRL | Qt::Key_S }) {
        auto *action = new QAction(&frame);
        action->setShortcut(key);
        // An application-wide context is what lets the shortcut fire although the frame is not the
        // active window; with the default window context the key would not reach it from the text
        // window.
        action->setShortcutContext(Qt::ApplicationShortcut);
        frame.addAction(action);
        spies << new QSignalSpy(action, &QAction::triggered);
    }
    frame.show();

    showForm();
    memo()->setPlainText(QStringLiteral("текст"));
    memo()->setFocus();
    for (const Qt::Key key : { Qt::Key_N, Qt::Key_O, Qt::Key_S })
        QTest::keyClick(memo(), key, Qt::ControlModifier);
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->count(), 1);
    QCOMPARE(memo()->toPlainText(), QStringLiteral("текст"));
    qDeleteAll(spies);
}

// CR and LF are left out because saving rewrites line breaks, and NUL because reading stops there.
// The remaining 253 values must come back unchanged, while the NUL and the six bytes after it must
// be missing from the copy.
void TestText::everyByteSurvivesOpenAndSave()
{
    // A binary file: every byte but NUL, CR and LF, then a NUL and more after it.
    QByteArray bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            bytes += char(b);
    }
    // The length 7 is given because the literal begins with a NUL: one for it, four for "tail" and
    // two for the line break. Without it the array would be empty.
    QVERIFY(writeFile(path(QStringLiteral("binary.bin")), bytes + QByteArray("\0tail\r\n", 7)));

    openFile(path(QStringLiteral("binary.bin")));
    QCOMPARE(m_openRuns, 1);
    const QString shown = memo()->document()->toRawText();
    QCOMPARE(shown.size(), bytes.size());
    // Finds the character shown for a byte value. It works because each value occurs once and one
    // byte gives one character, so positions agree: 0xC0 is at 192 - 1 - 2 = 189, after NUL, LF
    // and CR are taken off.
    const auto at = [&](unsigned char b) { return shown.at(bytes.indexOf(char(b))); };
    QCOMPARE(at(0xA0), QChar(0x00A0));
    // Windows-1251 assigns no character to 0x98. It is shown as the control character of the same
    // number, which lets the save turn it back into the same byte.
    QCOMPARE(at(0x98), QChar(0x0098));
    QCOMPARE(at(0x88), QChar(0x20AC)); // €
    QCOMPARE(at(0xC0), QChar(0x0410)); // А
    QCOMPARE(at(0xFF), QChar(0x044F)); // я
    QCOMPARE(at(0x09), QChar(u'\t'));

    ModalAnswerer modals({ saveIn(m_dir->path(), QStringLiteral("copy.bin")) });
    command("N1")->trigger();
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1" }));
    QCOMPARE(readFile(path(QStringLiteral("copy.bin"))), bytes);
}

// Each row gives the bytes on disk, the text expected in the window with a plain newline between
// paragraphs, and the bytes expected after saving. Whatever break was read, CR LF is written, and
// a missing final break is not added.
void TestText::readAndWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("LF only") << QByteArray("one\ntwo\n") << "one\ntwo\n"
                             << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("LF, no final break")
        << QByteArray("one\ntwo") << "one\ntwo" << QByteArray("one\r\ntwo");
    QTest::newRow("lone CR") << QByteArray("one\rtwo\r") << "one\ntwo\n"
                             << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo") << "one\ntwo" << QByteArray("one\r\ntwo");
    // Breaks are matched from left to right, CR LF first. After a come CR LF and CR, after b LF
    // and CR, after c CR and CR LF: two breaks each time, so an empty line stands between the
    // letters.
    QTest::newRow("mixed; LF CR is two breaks")
        << QByteArray("a\r\n\rb\n\rc\r\r\nd") << "a\n\nb\n\nc\n\nd"
        << QByteArray("a\r\n\r\nb\r\n\r\nc\r\n\r\nd");
    // Nine bytes: three letters, the NUL, three letters and CR LF. The explicit length carries the
    // part behind the NUL into the file, where reading must ignore it.
    QTest::newRow("NUL ends the text")
        << QByteArray("abc\0def\r\n", 9) << "abc" << QByteArray("abc");
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << "" << QByteArray();
    QTest::newRow("empty") << QByteArray() << "" << QByteArray();
    QTest::newRow("blanks kept") << QByteArray("  \r\n\r\n\t x  ") << "  \n\n\t x  "
                                 << QByteArray("  \r\n\r\n\t x  ");
    QTest::newRow("Cyrillic") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\n\xb8") << "Привет\nё"
                              << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xb8");

    // Strictly valid UTF-8 that is not all ASCII is read and written as UTF-8.
    const QByteArray bom("\xef\xbb\xbf");
    // Holds a lone CR and an LF beside multi-byte characters, so the same row checks that line
    // breaks are normalised in UTF-8 text as well.
    const QByteArray russian = QStringLiteral("<p>Привет,\rмир\u00a0№ 5</p>\n").toUtf8();
    const QByteArray russianSaved = QStringLiteral("<p>Привет,\r\nмир\u00a0№ 5</p>\r\n").toUtf8();
    const QString russianShown = QStringLiteral("<p>Привет,\nмир\u00a0№ 5</p>\n");
    QTest::newRow("UTF-8") << russian << russianShown << russianSaved;
    QTest::newRow("UTF-8, mark not shown but kept")
        << bom + russian << russianShown << bom + russianSaved;
    // A file of nothing but the mark shows as empty text, yet the mark still has to be remembered,
    // or the save would write an empty file.
    QTest::newRow("UTF-8, mark alone") << bom << "" << bom;
    // Only the first mark is taken off. The second is an ordinary U+FEFF in the text, so two marks
    // are written again: the remembered one and the character.
    QTest::newRow("UTF-8, a second mark is text")
        << bom + bom + "x" << QStringLiteral("\ufeffx") << bom + bom + "x";
    // Both characters lie outside the BMP and take two QChars each in the window. The save has to
    // join the pairs again to get the four-byte sequences back.
    QTest::newRow("UTF-8, four bytes up to U+10FFFF")
        << QByteArray("\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf") << "\U0001F600 \U0010FFFF"
        << QByteArray("\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf");
    // Six bytes, of which the last, 0xFF, can never occur in UTF-8. It stands behind the NUL, so
    // it must not count against the four valid bytes before it.
    QTest::newRow("UTF-8 up to the NUL, not after it")
        << QByteArray("\xd0\x94\xd0\xb0\0\xff", 6) << "Да" << QByteArray("\xd0\x94\xd0\xb0");

    // Anything less is Windows-1251, the mark's bytes and valid sequences included.
    QTest::newRow("mark, then Windows-1251") << bom + "\xcf\xf0\xe8\xe2\xe5\xf2\n"
                                             << "п»їПривет\n"
                                             << bom + "\xcf\xf0\xe8\xe2\xe5\xf2\r\n";
    // E0 80 AF spells U+002F in three bytes where one is enough, which strict UTF-8 forbids. The
    // valid pair D0 94 before it does not save the file: the whole of it is read as Windows-1251.
    QTest::newRow("overlong") << QByteArray("\xd0\x94\xe0\x80\xaf") << "Р”а\u0402Ї"
                              << QByteArray("\xd0\x94\xe0\x80\xaf");
    // ED A0 80 would decode to U+D800, half of a surrogate pair, which is not a character that
    // UTF-8 may encode.
    QTest::newRow("encoded surrogate") << QByteArray("\xd1\x91\xed\xa0\x80") << "С‘н\u00a0\u0402"
                                       << QByteArray("\xd1\x91\xed\xa0\x80");
    // F4 90 80 80 would be U+110000, one past the last code point. The row above with F4 8F BF BF
    // is the highest value still accepted.
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << "фђ\u0402\u0402" << QByteArray("\xf4\x90\x80\x80");
    // The last D0 announces a second byte that never comes. One incomplete sequence at the end is
    // enough to turn the four valid bytes before the break into Windows-1251 too.
    QTest::newRow("cut short at the end") << QByteArray("\xd0\x94\xd0\xb0\r\xd0") << "Р”Р°\nР"
                                          << QByteArray("\xd0\x94\xd0\xb0\r\n\xd0");
    // E2 82 AC would be a complete character, but the NUL cuts it after two bytes. Validity is
    // judged on the text before the NUL, so bytes behind it cannot complete a sequence.
    QTest::newRow("cut short by the NUL")
        << QByteArray("\xd0\x94\xe2\x82\0\xac", 6) << "Р”в‚" << QByteArray("\xd0\x94\xe2\x82");

    // 20 MB of Cyrillic lines, ending in each kind of break in turn: nothing is cut.
    QByteArray big;
    QString bigShown;
    QByteArray bigSaved;
    const char *const breaks[] = { "\r\n", "\n", "\r" };
    // The loop ends once the input has reached 20 MiB. A lone CR is followed by the letter that
    // starts the next line, never by an LF, so neighbouring breaks cannot merge and each line adds
    // exactly one CR LF to the expected output.
    for (int i = 0; big.size() < 20 * 1024 * 1024; ++i) {
        const QString line = QStringLiteral("Строка %1 «ж»").arg(i);
        const QByteArray bytes = kelvane::codepage::encode(line);
        big += bytes + breaks[i % 3];
        bigShown += line + QLatin1Char('\n');
        bigSaved += bytes + "\r\n";
    }
    QTest::newRow("20 MB") << big << bigShown << bigSaved;
}

// Calls loadFile() and saveFile() directly, without dialogs, so a row tests conversion alone. The
// earlier text is put in first so that rows expecting an empty window prove that loading replaced
// it.
void TestText::readAndWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);

    QVERIFY(writeFile(path(QStringLiteral("in.txt")), file));
    memo()->setPlainText(QStringLiteral("earlier text"));
    form().loadFile(path(QStringLiteral("in.txt")));
    // The raw text, paragraphs ending in U+2029: toPlainText() hides no-break spaces.
    QCOMPARE(memo()->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);
    // Each break starts a new paragraph, including the last: "one\ntwo\n" has two breaks and so
    // three blocks, the third one empty.
    QCOMPARE(memo()->blockCount(), int(shown.count(QLatin1Char('\n')) + 1));

    form().saveFile(path(QStringLiteral("out.txt")));
    QCOMPARE(readFile(path(QStringLiteral("out.txt"))), saved);
}

// Nothing is loaded here, so the text goes out in the encoding of a new window, Windows-1251.
// Plain Enter starts a new paragraph, while Shift+Enter puts a line separator inside one; both
// must be written as CR LF.
void TestText::typedTextSaved()
{
    showForm();
    memo()->setFocus();
    QTest::keyClicks(memo(), QStringLiteral("ab"));
    // Shift+Enter breaks the line on screen too; it must not vanish from the file.
    QTest::keyClick(memo(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo(), QStringLiteral("c"));
    QTest::keyClick(memo(), Qt::Key_Return);
    // As pasted: characters the code page has, one it lacks, one outside the BMP.
    memo()->insertPlainText(QStringLiteral("ё€\u00a0ä😀!"));

    form().saveFile(path(QStringLiteral("typed.txt")));
    // ё, € and the no-break space become B8, 88 and A0; ä and the emoji become one question mark
    // each, although the emoji is two QChars. The literal is split because two question marks and
    // an exclamation mark in a row form a trigraph.
    QCOMPARE(readFile(path(QStringLiteral("typed.txt"))),
             QByteArray("ab\r\nc\r\n\xb8\x88\xa0?"
                        "?!"));
}

// The same characters are added to three files. As UTF-8 they survive whole; in the ASCII file,
// which counts as Windows-1251, ä and the emoji are lost to question marks.
void TestText::editedTextKeepsEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");

    // Typed and pasted at the end: characters Windows-1251 has, one it lacks, one
    // outside the BMP.
    const QByteArray typed = QStringLiteral("xё€ä😀").toUtf8();
    const QByteArray text = QStringLiteral("Текст\n").toUtf8();
    QTest::newRow("UTF-8") << text << QStringLiteral("Текст\r\n").toUtf8() + typed;
    QTest::newRow("UTF-8 with mark")
        << "\xef\xbb\xbf" + text << "\xef\xbb\xbf" + QStringLiteral("Текст\r\n").toUtf8() + typed;
    QTest::newRow("ASCII is Windows-1251")
        << QByteArray("text\n") << QByteArray("text\r\nx\xb8\x88??");
}

// Covers the full path by menu commands: open, edit, save by dialog. Editing must not make the
// window forget the encoding, or the mark, that the file came with.
void TestText::editedTextKeepsEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    QVERIFY(writeFile(path(QStringLiteral("in.htm")), file));
    showForm();
    openFile(path(QStringLiteral("in.htm")));
    memo()->setFocus();
    // The files end in a line break, so the end of the text is an empty last paragraph, and what
    // is added comes after the CR LF in the saved file.
    memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo(), QStringLiteral("x"));
    memo()->insertPlainText(QStringLiteral("ё€ä😀"));

    ModalAnswerer modals({ saveIn(m_dir->path(), QStringLiteral("edited.htm")) });
    command("N1")->trigger();
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1" }));
    QCOMPARE(readFile(path(QStringLiteral("edited.htm"))), saved);
}

// The encoding a window remembers cannot be seen directly, so the test saves after each step and
// looks at the bytes: the same word is ten bytes in UTF-8 and five in Windows-1251.
void TestText::encodingFollowsTheText()
{
    const QByteArray utf8 = QStringLiteral("Текст").toUtf8();
    const QByteArray cp1251("\xd2\xe5\xea\xf1\xf2");
    QVERIFY(writeFile(path(QStringLiteral("utf8.htm")), utf8));
    QVERIFY(writeFile(path(QStringLiteral("cp1251.htm")), cp1251));
    int saves = 0;
    // Saves under a new name each time, saved1.htm, saved2.htm and so on, so that a save that
    // wrote nothing could not pass by leaving an older result to be read.
    const auto saved = [&] {
        const QString name = path(QStringLiteral("saved%1.htm").arg(++saves));
        form().saveFile(name);
        return readFile(name);
    };

    // A load that fails keeps the text and the encoding it came in.
    openFile(path(QStringLiteral("utf8.htm")));
    // The answer is set and the command triggered by hand rather than through openFile(), so that
    // the answerer for the expected message stands between the two.
    m_openChoice = path(QStringLiteral("missing.htm"));
    {
        ModalAnswerer modals({ ModalAnswerer::press(Qt::Key_Return) });
        command("N2")->trigger();
        QCOMPARE(modals.names(), QStringList({ "MessageBox" }));
    }
    QCOMPARE(saved(), utf8);

    // "Show as text" clears the text and takes the new file's encoding.
    form().showFileAsText(path(QStringLiteral("cp1251.htm")));
    QCOMPARE(memo()->toPlainText(), QStringLiteral("Текст"));
    QCOMPARE(saved(), cp1251);
    form().showFileAsText(path(QStringLiteral("utf8.htm")));
    QCOMPARE(saved(), utf8);

    // When it fails, the text it cleared is gone, and what is typed then is Windows-1251.
    {
        ModalAnswerer modals({ ModalAnswerer::press(Qt::Key_Return) });
        form().showFileAsText(path(QStringLiteral("missing.htm")));
        QCOMPARE(modals.names(), QStringList({ "MessageBox" }));
    }
    QCOMPARE(memo()->toPlainText(), QString());
    memo()->insertPlainText(QStringLiteral("Текст"));
    QCOMPARE(saved(), cp1251);
}

// Lines broken on screen by wrapping exist only in the layout, not in the text. Sixty times six
// characters must give 360 bytes in Windows-1251 without a single CR or LF among them.
void TestText::wrapBreaksNotWritten()
{
    QByteArray line;
    for (int i = 0; i < 60; ++i)
        line += "слово ";
    memo()->setPlainText(QString::fromUtf8(line));
    showForm();
    const QTextLayout *layout = memo()->document()->firstBlock().layout();
    // The layout is computed for the width of the shown box, possibly after showForm() returns.
    // Waiting for more than three lines makes sure that there are wraps which could have been
    // written.
    QTRY_VERIFY(layout->lineCount() > 3);

    form().saveFile(path(QStringLiteral("wrapped.txt")));
    const QByteArray saved = readFile(path(QStringLiteral("wrapped.txt")));
    QCOMPARE(saved.size(), 360);
    QVERIFY(!saved.contains('\r'));
    QVERIFY(!saved.contains('\n'));
}

// The first row is 12,000 bytes with a blank after each word, the second a million letters with
// none. The flag says whether lines are expected to break at blanks.
void TestText::longRunsWrap_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("atWords");

    QByteArray words;
    for (int i = 0; i < 2000; ++i)
        words += "\xf1\xeb\xee\xe2\xee "; // "слово "
    QTest::newRow("words") << words << true;
    // A page with an embedded image: a megabyte without a blank.
    QTest::newRow("one long run") << QByteArray(1000000, 'x') << false;
}

void TestText::longRunsWrap()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, atWords);
    QVERIFY(writeFile(path(QStringLiteral("page.htm")), bytes));
    showForm();
    openFile(path(QStringLiteral("page.htm")));
    // Neither row holds a CR, so nothing is subtracted and each byte must have given one
    // character.
    QCOMPARE(memo()->toPlainText().size(), bytes.size() - bytes.count('\r'));

    // Every line of the last paragraph fits the window, broken at blanks where it has them.
    const QTextBlock block = memo()->document()->lastBlock();
    QTRY_VERIFY(block.layout()->lineCount() > 1);
    const QString text = block.text();
    int brokenInWords = 0;
    // The last line is left out, because it ends where the text ends and not at a break chosen by
    // the layout.
    for (int i = 0; i + 1 < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        QVERIFY(line.naturalTextWidth() <= memo()->viewport()->width());
        // The blank at a break belongs to the line before it. For a line that starts at 0 and has
        // 60 characters, position 59 is the one to look at; anything but a blank there means a
        // word was cut.
        if (!text.at(line.textStart() + line.textLength() - 1).isSpace())
            ++brokenInWords;
    }
    // With words no break may fall inside one. In the long run there is no blank to break at, so
    // the count is above zero and the comparison gives false, as the row expects.
    QCOMPARE(brokenInWords == 0, atWords);
    // Breaking at words would lay the long run out in time that grows with its square.
    QCOMPARE(memo()->wordWrapMode(),
             atWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
}

// The filter column is an index into the dialog's name filters. A name without an extension gets
// .html under each of the three, so "notes" under the text filter becomes notes.html.
void TestText::defaultSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");

    QTest::newRow("no extension, first filter") << "page" << 0 << "page.html";
    QTest::newRow("own extension kept") << "page.htm" << 0 << "page.htm";
    QTest::newRow("text filter") << "notes.txt" << 1 << "notes.txt";
    QTest::newRow("no extension, text filter") << "notes" << 1 << "notes.html";
    QTest::newRow("no extension, all files") << "README" << 2 << "README.html";
}

// A file already standing under the expected name brings up the question, whose text then shows
// the name the dialog settled on. If the extension were added after the question, another name
// would be asked about or no question asked.
void TestText::defaultSuffix()
{
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);

    // The question names the file as it will be written, extension added.
    QVERIFY(writeFile(path(written), "earlier file"));
    memo()->setPlainText(QStringLiteral("новый"));
    // Filter 0 is passed as an empty string and leaves the choice to the dialog's default, so
    // these rows test the first filter without selecting it.
    ModalAnswerer modals({ saveIn(m_dir->path(), typed,
                                  filter ? saveDialog1()->nameFilters().at(filter) : QString()),
                           ModalAnswerer::click(QMessageBox::Yes) });
    command("N1")->trigger();
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1", "QMessageBox" }));
    QCOMPARE(modals.texts(),
             QStringList({ written + QStringLiteral(" уже существует.\nЗаменить его?") }));
    QCOMPARE(readFile(path(written)), QByteArray("\xed\xee\xe2\xfb\xe9"));
    // One file in the folder proves that nothing was written under the name as typed, without its
    // extension.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({ written }));
}

void TestText::replacingAsksFirst_data()
{
    QTest::addColumn<bool>("fromPageMenu");
    QTest::addColumn<bool>("replace");

    QTest::newRow("text window, Нет") << false << false;
    QTest::newRow("text window, Да") << false << true;
    QTest::newRow("page menu, Нет") << true << false;
    QTest::newRow("page menu, Да") << true << true;
}

// Runs the same question through both ways of saving: "N1", which writes the text in the window,
// and saveFileAs(), which loads the page first. Both hold chapter 9, so the expected bytes do not
// depend on the way taken.
void TestText::replacingAsksFirst()
{
    QFETCH(bool, fromPageMenu);
    QFETCH(bool, replace);

    // Another page saved earlier under the name the dialog offers again.
    const QByteArray earlier = "<p>chapter 8</p>";
    QVERIFY(writeFile(path("victim.html"), earlier));
    // The preset folder and name put the dialog in the state it has after an earlier save, with
    // the old file's name offered. Enter alone is then enough to aim at that file.
    saveDialog1()->setDirectory(m_dir->path());
    saveDialog1()->selectFile(path("victim.html"));
    QVERIFY(writeFile(path("chapter9.htm"), "<p>chapter 9</p>"));
    memo()->setPlainText(QStringLiteral("<p>chapter 9</p>"));

    // Enter on the name offered, as the user did.
    const ModalAnswerer::Answer enter = [](QWidget *modal) {
        QTest::keyClick(fileNameEdit(modal), Qt::Key_Return);
    };
    ModalAnswerer modals(
        { enter, ModalAnswerer::click(replace ? QMessageBox::Yes : QMessageBox::No) });
    if (fromPageMenu)
        form().saveFileAs(path("chapter9.htm"));
    else
        command("N1")->trigger();

    QCOMPARE(modals.names(), QStringList({ "SaveDialog1", "QMessageBox" }));
    QCOMPARE(modals.texts(),
             QStringList({ QStringLiteral("victim.html уже существует.\nЗаменить его?") }));
    // "Нет" goes back to the dialog (which this test then closes), "Да" saves.
    QCOMPARE(modals.seen().constFirst().stayedOpen, !replace);
    QCOMPARE(readFile(path("victim.html")), replace ? QByteArray("<p>chapter 9</p>") : earlier);
}

// Two files begin with "in", so the name field has completions to offer. Enter in the open list
// must accept the name as typed, not one of the completions: the save goes to in.html.
void TestText::completionListGoesWithTheDialog()
{
    QVERIFY(writeFile(path("index.html"), "x"));
    QVERIFY(writeFile(path("info.html"), "x"));
    memo()->setPlainText(QStringLiteral("x"));
    bool listShown = false;
    ModalAnswerer modals({ [&](QWidget *modal) {
        // Typed key by key, so that the field offers its completions.
        QTest::keyClicks(fileNameEdit(modal), m_dir->path() + QStringLiteral("/in"));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 10000);
        listShown = true;
        // A real key goes to the open list first.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    } });
    command("N1")->trigger();
    QVERIFY(listShown);
    QCOMPARE(readFile(path("in.html")), QByteArray("x"));
    // The dialog's completion list goes with it.
    const auto popupShown = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowType() == Qt::Popup)
                return QString::fromLatin1(window->metaObject()->className());
        }
        return QString();
    };
    QTRY_COMPARE(popupShown(), QString());
}

// Starts from page.txt and walks the filter box with the arrow keys, noting the name at each stop.
// The final Enter then shows that the file is written under the last name displayed.
void TestText::choosingFilterGivesItsExtension()
{
    memo()->setPlainText(QStringLiteral("x"));
    QStringList names;
    ModalAnswerer modals({ [&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        d->setDirectory(m_dir->path());
        QComboBox *combo = fileTypeCombo(d);
        fileNameEdit(d)->setText(QStringLiteral("page.txt"));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down); // Текст
        names << fileNameEdit(d)->text();
        QTest::keyClick(combo, Qt::Key_Up); // HTML- страницы
        names << fileNameEdit(d)->text();
        QTest::keyClick(combo, Qt::Key_Down);
        // The way to the third filter passes through the second, which turns page.html into
        // page.txt. The third leaves that as it is, so the name noted here is page.txt.
        QTest::keyClick(combo, Qt::Key_Down); // Все файлы
        names << fileNameEdit(d)->text();
        QTest::keyClick(combo, Qt::Key_Up);
        QTest::keyClick(combo, Qt::Key_Up);
        names << fileNameEdit(d)->text();
        QTest::keyClick(fileNameEdit(d), Qt::Key_Return);
    } });
    command("N1")->trigger();
    QCOMPARE(names, QStringList({ "page.txt", "page.html", "page.txt", "page.html" }));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({ "page.html" }));
}

// Saves once with a folder, name and filter other than the defaults, then opens the dialog again
// and reads what it offers. Cancelling the second time keeps the first file untouched.
void TestText::saveDialogKeepsFilterNameFolder()
{
    memo()->setPlainText(QStringLiteral("x"));
    {
        ModalAnswerer first({ saveIn(m_dir->path(), QStringLiteral("notes.txt"),
                                     saveDialog1()->nameFilters().at(1)) });
        command("N1")->trigger();
        QCOMPARE(readFile(path(QStringLiteral("notes.txt"))), QByteArray("x"));
    }

    QString folder, filter, name;
    ModalAnswerer second({ [&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        folder = d->directory().absolutePath();
        filter = fileTypeCombo(d)->currentText();
        name = fileNameEdit(d)->text();
        d->reject();
    } });
    command("N1")->trigger();
    QCOMPARE(second.names(), QStringList({ "SaveDialog1" }));
    QCOMPARE(folder, QDir(m_dir->path()).absolutePath());
    QCOMPARE(filter, QStringLiteral("Текст"));
    QCOMPARE(name, QStringLiteral("notes.txt"));
}

// Cancels both dialogs in turn. For opening, the cancel is an empty answer from the callback, so
// one run must be counted while no modal window appears.
void TestText::cancelChangesNothing()
{
    memo()->setPlainText(QStringLiteral("прежний"));
    {
        ModalAnswerer modals({ ModalAnswerer::press(Qt::Key_Escape) });
        command("N1")->trigger();
        QCOMPARE(modals.names(), QStringList({ "SaveDialog1" }));
    }
    m_openChoice.reset();
    {
        ModalAnswerer modals;
        command("N2")->trigger();
        QCOMPARE(m_openRuns, 1);
        QCOMPARE(modals.names(), QStringList());
    }
    QCOMPARE(memo()->toPlainText(), QStringLiteral("прежний"));
    // Hidden files are listed too, so that a temporary file left by a save that was never
    // confirmed would be noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Folder, source and target all have names outside Latin-1, and the target also gets its extension
// added. This covers the way of a name through the open command, the dialog and the file calls.
void TestText::cyrillicFileNames()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("папка")));
    const QString source = path(QStringLiteral("папка/страница.htm"));
    QVERIFY(writeFile(source, "\xd2\xe5\xea\xf1\xf2\r\n"));

    openFile(source);
    QCOMPARE(memo()->toPlainText(), QStringLiteral("Текст\n"));

    ModalAnswerer modals({ saveIn(path(QStringLiteral("папка")), QStringLiteral("копия")) });
    command("N1")->trigger();
    QCOMPARE(readFile(path(QStringLiteral("папка/копия.html"))),
             QByteArray("\xd2\xe5\xea\xf1\xf2\r\n"));
}

// "." joined to the temporary folder names the folder itself, which exists but cannot be read as a
// file.
void TestText::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("web address") << webAddress;
    QTest::newRow("missing file") << "missing.htm";
    QTest::newRow("folder") << ".";
}

// A failed open must leave the earlier text in place, in contrast to showAsTextFailure(), where
// the text is cleared.
void TestText::openFailure()
{
    QFETCH(QString, name);
    memo()->setPlainText(QStringLiteral("прежний"));
    m_openChoice = name == webAddress ? name : path(name);
    ModalAnswerer modals({ ModalAnswerer::press(Qt::Key_Return) });
    command("N2")->trigger();
    QCOMPARE(modals.names(), QStringList({ "MessageBox" }));
    QCOMPARE(modals.texts(), QStringList { QStringLiteral("Невозможно открыть!") });
    QCOMPARE(memo()->toPlainText(), QStringLiteral("прежний"));
}

// The folder in the typed name does not exist, so the failure comes after the dialog has been
// accepted. The message follows the dialog, and the missing folder must not be created.
void TestText::saveFailureShowsMessage()
{
    memo()->setPlainText(QStringLiteral("x"));
    ModalAnswerer modals({ saveIn(m_dir->path(), QStringLiteral("no such folder/page")),
                           ModalAnswerer::press(Qt::Key_Return) });
    command("N1")->trigger();
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1", "MessageBox" }));
    QCOMPARE(modals.texts(), QStringList { QStringLiteral("Невозможно сохранить!") });
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

namespace {

// A text window of its own saves the text to target, with the file size limited when a
// limit is given; the report says how the save failed, or "(no failure)".
const ChildRole saveText("save text", [](const QJsonObject &request) {
    // The child has taken its role before QTest would make an application object, so it needs one
    // of its own before any widget is built.
    QApplication app(childArgc(), childArgv());
    TForm2 form;
    form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))
        ->setPlainText(request[QLatin1String("text")].toString());
    // A request without a limit gives 0 here, which means unlimited;
    // writableFileInReadOnlyFolder() relies on that.
    const int limit = request[QLatin1String("limit")].toInt();
    // The limit is set once the window exists and just before the save. If it cannot be set, that
    // is reported as the failure text, so the parent's comparison fails instead of passing on an
    // unlimited save.
    if (limit > 0 && !limitFileSize(rlim_t(limit)))
        return QJsonObject { { "failure", "(cannot limit the file size)" } };
    QString failure = QStringLiteral("(no failure)");
    // An exception cannot cross to the parent process, so its text is put into the report and
    // compared there.
    try {
        form.saveFile(request[QLatin1String("target")].toString());
    } catch (const kelvane::Failure &f) {
        failure = f.text();
    }
    return QJsonObject { { "failure", failure } };
});

} // namespace

// The text is 65,536 bytes in one-byte characters against a limit of 4,096, so the write is bound
// to fail partway. The file from before must still be whole, which rules out writing straight over
// it.
void TestText::diskFullKeepsEarlierFile()
{
    const QString target = path(QStringLiteral("page.html"));
    QVERIFY(writeFile(target, "earlier file"));

    // The file-size limit stands in for a full disk: writes past it fail with EFBIG.
    const ChildRun run = saveText.run({ { "target", target },
                                        { "text", QString(64 * 1024, QLatin1Char('x')) },
                                        { "limit", 4096 } });
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["failure"].toString(), QStringLiteral("Stream write error"));
    QCOMPARE(readFile(target), QByteArray("earlier file"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({ "page.html" }));
}

// The folder admits no new file, so a save that writes beside the target and then renames has
// nowhere to do it. It must still succeed by writing into the existing file, which is writable.
void TestText::writableFileInReadOnlyFolder()
{
    const QString folder = path(QStringLiteral("read-only"));
    const QString target = folder + QStringLiteral("/page.html");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("read-only")));
    QVERIFY(writeFile(target, "earlier file"));
    // A temporary folder is open to its owner alone by default. Others need to read and enter it
    // here, or the child running as another user could not reach the target.
    QVERIFY(QFile::setPermissions(m_dir->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(
        target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    // The write permission is taken away last, because the target had to be created in the folder
    // first.
    QVERIFY(QFile::setPermissions(
        folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    // Root ignores a folder's permissions, so the save runs as nobody then.
    const ChildRun run = saveText.run({ { "target", target }, { "text", QStringLiteral("новый") } },
                                      ChildUser::Nobody);
    // Given back before the checks, since a failing check returns from the test at once and
    // cleanup() could not delete a file in a folder without write permission.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["failure"].toString(), QStringLiteral("(no failure)"));
    QCOMPARE(readFile(target), QByteArray("\xed\xee\xe2\xfb\xe9"));
}

// Another window is made active first, so that the form being active afterwards is the work of
// showFileAsText() and not how things already stood.
void TestText::showAsText()
{
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    ModalAnswerer modals;
    form().showFileAsText(pageFixture());
    QVERIFY(modals.names().isEmpty());
    QVERIFY(form().isVisible());
    QTRY_VERIFY(form().isActiveWindow());
    QCOMPARE(memo()->blockCount(), 11); // ten lines and the empty one after the last break
    QCOMPARE(memo()->document()->findBlockByNumber(6).text(),
             QStringLiteral("<h1>Привет, мир!</h1>"));
    QVERIFY(memo()->document()->toRawText().contains(QStringLiteral("«10\u00a0км»")));
}

// The same page with and without the mark. Both must look alike in the window, with the mark not
// appearing in the first line.
void TestText::utf8PageShownAndSaved_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("UTF-8") << pageFixture("page-utf8.htm");
    QTest::newRow("UTF-8 with mark") << pageFixture("page-utf8-bom.htm");
}

// Checks the first line exactly, where a mark left in the text would show, and then saves the page
// unedited.
void TestText::utf8PageShownAndSaved()
{
    QFETCH(QString, fixture);
    form().showFileAsText(fixture);
    QVERIFY(form().isVisible());
    QCOMPARE(memo()->document()->findBlockByNumber(0).text(), QStringLiteral("<html>"));
    QCOMPARE(memo()->document()->findBlockByNumber(3).text(),
             QStringLiteral("<title>Страница Kelvane</title>"));
    QCOMPARE(memo()->document()->findBlockByNumber(6).text(),
             QStringLiteral("<h1>Привет, мир!</h1>"));
    QVERIFY(memo()->document()->toRawText().contains(QStringLiteral("«10\u00a0км», знак «№»")));

    // Saved unedited, only the line breaks change.
    ModalAnswerer modals({ saveIn(m_dir->path(), QStringLiteral("copy.htm")) });
    command("N1")->trigger();
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1" }));
    // Holds only while the fixtures end their lines in a bare LF: in a file with CR LF the
    // replacement would double the CR and the comparison would fail.
    QCOMPARE(readFile(path(QStringLiteral("copy.htm"))), readFile(fixture).replace("\n", "\r\n"));
}

void TestText::hiddenKeepsText_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Выйти") << false;
    QTest::newRow("close box") << true;
}

// Both ways of leaving, the command and the close box, must hide the window and keep it with its
// text, ready for the next page.
void TestText::hiddenKeepsText()
{
    QFETCH(bool, closeBox);
    // A QPointer turns null when its object is destroyed, so the check after closing would catch a
    // window that deletes itself on close.
    QPointer<TForm2> guard(m_form.get());
    QVERIFY(writeFile(path(QStringLiteral("a.txt")), "first"));
    QVERIFY(writeFile(path(QStringLiteral("b.txt")), "second"));

    form().showFileAsText(path(QStringLiteral("a.txt")));
    QVERIFY(form().isVisible());
    if (closeBox)
        QVERIFY(form().close());
    else
        command("N3")->trigger();
    QVERIFY(guard);
    QVERIFY(!form().isVisible());
    QCOMPARE(memo()->toPlainText(), QStringLiteral("first"));

    form().show();
    QCOMPARE(memo()->toPlainText(), QStringLiteral("first"));
    // Hidden again so that the next call has to bring the window up by itself as well as replace
    // the text.
    form().hide();

    form().showFileAsText(path(QStringLiteral("b.txt")));
    QVERIFY(form().isVisible());
    QCOMPARE(memo()->toPlainText(), QStringLiteral("second"));
}

// The hidden rows check that a failure does not bring up an empty window, the last row that it
// does not hide one already open.
void TestText::showAsTextFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("web address, hidden") << webAddress << false;
    QTest::newRow("missing file, hidden") << "missing.htm" << false;
    QTest::newRow("folder, hidden") << "." << false;
    QTest::newRow("web address, shown") << webAddress << true;
}

// The text is cleared before the load is tried, so after a failure the window is empty, while its
// visibility is as it was before the call.
void TestText::showAsTextFailure()
{
    QFETCH(QString, name);
    QFETCH(bool, shownBefore);
    memo()->setPlainText(QStringLiteral("прежний"));
    if (shownBefore)
        showForm();

    ModalAnswerer modals({ ModalAnswerer::press(Qt::Key_Return) });
    form().showFileAsText(name == webAddress ? name : path(name));
    QCOMPARE(modals.names(), QStringList({ "MessageBox" }));
    QCOMPARE(modals.texts(), QStringList { QStringLiteral("Невозможно показать как текст!") });
    QCOMPARE(memo()->toPlainText(), QString());
    QCOMPARE(form().isVisible(), shownBefore);
}

// Saving a page goes through the window's text: the file is loaded into it, the dialog asks for a
// name and the text is written, with the window staying hidden. The earlier text is lost in the
// process.
void TestText::pageSaveReplacesHiddenText()
{
    memo()->setPlainText(QStringLiteral("прежний"));
    ModalAnswerer modals({ saveIn(m_dir->path(), QStringLiteral("copy")) });
    form().saveFileAs(pageFixture());
    QCOMPARE(modals.names(), QStringList({ "SaveDialog1" }));
    // The copy can equal the source byte for byte only because this fixture already ends its lines
    // in CR LF.
    QCOMPARE(readFile(path(QStringLiteral("copy.html"))), readFile(pageFixture()));
    QCOMPARE(memo()->document()->findBlockByNumber(6).text(),
             QStringLiteral("<h1>Привет, мир!</h1>"));
    QVERIFY(!form().isVisible());
}

// The load comes before the dialog, so a page that cannot be read is reported without asking for a
// name. Unlike a successful load, a failed one leaves the earlier text alone.
void TestText::pageSaveFailedLoadKeepsText()
{
    memo()->setPlainText(QStringLiteral("прежний"));
    ModalAnswerer modals({ ModalAnswerer::press(Qt::Key_Return) });
    form().saveFileAs(webAddress);
    // No save dialog: only the message.
    QCOMPARE(modals.names(), QStringList({ "MessageBox" }));
    QCOMPARE(modals.texts(), QStringList { QStringLiteral("Невозможно сохранить!") });
    QCOMPARE(memo()->toPlainText(), QStringLiteral("прежний"));
    QVERIFY(!form().isVisible());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestText)
#include "tst_text.moc"
