#include "text/textwindow.h"

#include "core/savefile.h"
#include "core/textfile.h"
#include "ui/filedialog.h"
#include "ui/fonts.h"
#include "ui/handlers.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QPlainTextEdit>

using namespace kelvane;

namespace {

// Wrapping at word boundaries costs the square of each word's length: a page
// holding long runs without a blank (an embedded image, minified script) would
// freeze the window for minutes. Past this budget, lines break anywhere instead.
bool wrapsAtWordsTooSlowly(const QString &text)
{
    constexpr double budget = 2e9; // a single run of some 45,000 characters
    double cost = 0;
    qsizetype run = 0;
    // Blanks, tabs and line breaks end a run; the rare wider spaces are left
    // out, which only ever counts a run as longer, and comparing the code unit
    // is several times faster than QChar::isSpace().
    for (const QChar c : text) {
        if (c.unicode() <= u' ') {
            cost += double(run) * double(run);
            run = 0;
        } else {
            ++run;
        }
    }
    cost += double(run) * double(run);
    return cost > budget;
}

} // namespace

TForm2::TForm2(OpenDialog openDialog, QWidget *parent)
    : QMainWindow(parent), m_openDialog(std::move(openDialog))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Kelvane: Text"));
    setGeometry(193, 107, 447, 289);

    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setFont(designFont());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(Memo1);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The menu bar is drawn in the desktop's menu font, not in the window's.
    MainMenu1->setFont(QApplication::font(MainMenu1));
    setMenuBar(MainMenu1);

    // Three commands that are top-level entries themselves: a click runs them.
    N1 = MainMenu1->addAction(QStringLiteral("Сохранить на диск"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this,
            showOnFailure(QStringLiteral("Невозможно сохранить!"), [this] { N1Click(); }));
    N2 = MainMenu1->addAction(QStringLiteral("Открыть"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N2, &QAction::triggered, this,
            showOnFailure(QStringLiteral("Невозможно открыть!"), [this] { N2Click(); }));
    N3 = MainMenu1->addAction(QStringLiteral("Выйти"));
    N3->setObjectName(QStringLiteral("N3"));
    connect(N3, &QAction::triggered, this, &TForm2::N3Click);
}

TForm2::~TForm2() = default;

QFileDialog *TForm2::saveDialog()
{
    // Made on first use, like the frame's open dialog: it is slow to build.
    if (!SaveDialog1)
        createSaveDialog();
    return SaveDialog1;
}

void TForm2::createSaveDialog()
{
    // Choosing a filter gives the typed name the extension of the filter's
    // first pattern: "*.htm*" alone would rename "page.txt" to "page.htm*".
    // "*.html" in front matches nothing more and makes that "page.html".
    SaveDialog1 =
        makeFileDialog(this, QStringLiteral("Сохранить"), "SaveDialog1", QFileDialog::AcceptSave,
                       { QStringLiteral("HTML- страницы (*.html *.htm*)"),
                         QStringLiteral("Текст (*.txt)"), QStringLiteral("Все файлы (*)") });
    SaveDialog1->setDefaultSuffix(QStringLiteral("html"));
}

std::optional<QString> TForm2::executeSaveDialog()
{
    // The dialog itself keeps the last name, folder and filter for the next run.
    QFileDialog *dialog = saveDialog();
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->selectedFiles().value(0);
}

void TForm2::loadFile(const QString &fileName)
{
    const FileText file = textFromFileBytes(readFileContents(fileName));
    Memo1->setWordWrapMode(wrapsAtWordsTooSlowly(file.text)
                               ? QTextOption::WrapAnywhere
                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setPlainText(file.text);
    m_encoding = file.encoding;
}

void TForm2::saveFile(const QString &fileName) const
{
    // Not toPlainText(): it would turn no-break spaces (byte 0xA0) into spaces.
    writeFileContents(fileName, textToFileBytes(Memo1->document()->toRawText(), m_encoding),
                      WriteMode::AllowDirectWrite);
}

void TForm2::clearText()
{
    Memo1->clear();
    m_encoding = TextEncoding::Windows1251;
}

void TForm2::showFileAsText(const QString &fileName)
{
    showOnFailure(QStringLiteral("Невозможно показать как текст!"), [this, &fileName] {
        clearText();
        loadFile(fileName);
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    })();
}

void TForm2::saveFileAs(const QString &fileName)
{
    showOnFailure(QStringLiteral("Невозможно сохранить!"), [this, &fileName] {
        loadFile(fileName);
        N1Click();
    })();
}

void TForm2::N1Click()
{
    if (const auto target = executeSaveDialog())
        saveFile(*target);
}

void TForm2::N2Click()
{
    if (!m_openDialog)
        return;
    if (const auto source = m_openDialog())
        loadFile(*source);
}

void TForm2::N3Click()
{
    close();
}
