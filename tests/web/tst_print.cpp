#include "browser/browser.h"
#include "browser/webpage.h"
#include "frame/application.h"
#include "page/files/pageprinter.h"
#include "page/window/pagewindow.h"
#include "support/child.h"
#include "support/filedialogs.h"
#include "support/files.h"
#include "support/modals.h"
#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/questions.h"
#include "support/webserver.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane::test;

namespace {

QString downloadDir()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Downloads"));
}

// A one-page PDF written out by hand, its cross-reference table counted here.
QByteArray tinyPdf()
{
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length 44 >>\nstream\nBT /F1 24 Tf 20 100 Td (Hello PDF) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    const QByteArray count = QByteArray::number(objects.size() + 1);
    out += "xref\n0 " + count + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + count + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n";
    return out;
}

// "page": a titled page; "doc.pdf": a PDF document; "attached.pdf": the same, sent as an
// attachment; "loop": a page calling print() every
// 10 ms for as long as it is shown; "other": a plain page.
void routePages(WebServer &server)
{
    server.route("page", [](const Request &) {
        return Reply::html("<title>Отчёт / 2026</title><h1>Отчёт</h1><p>Текст страницы.</p>");
    });
    server.route("doc.pdf",
                 [](const Request &) { return Reply::typed("application/pdf", tinyPdf()); });
    server.route("attached.pdf", [](const Request &) {
        return Reply::typed("application/pdf", tinyPdf(),
                            "Content-Disposition: attachment; filename=\"attached.pdf\"\r\n");
    });
    server.route("loop", [](const Request &) {
        return Reply::html("<title>loop</title><p>Печать без конца</p>"
                           "<script>setInterval(() => window.print(), 10);</script>");
    });
    server.route("other", [](const Request &) { return Reply::html("<title>other</title>"); });
}

// What the window's print notice says; empty while there is none.
QString noticeOf(QWidget *window)
{
    const QList<QWidget *> panels = questionPanels(window, QStringLiteral("print"));
    if (panels.isEmpty())
        return QString();
    auto *text = panels.constLast()->findChild<QLabel *>(QStringLiteral("QuestionText"));
    return text ? text->text() : QStringLiteral("(no text)");
}

kelvane::PagePrinter *printerOf(TMDIChild *page)
{
    return page->findChild<kelvane::PagePrinter *>();
}

// The print dialogs shown now.
int printDialogsShown()
{
    int shown = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        shown += qobject_cast<QPrintDialog *>(w) && w->isVisible();
    return shown;
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void savesPdf();
    void replaceAsksFirst_data();
    void replaceAsksFirst();
    void failedWriteSaysWhy();
    void unwritableFolderSaysWhy();
    void printDialogRussianAndCancel();
    void printToFile();
    void pdfShownInPage();
    void attachedPdfIsDownloaded();
    void printLoopDoesNotTrap();
    void suggestedName_data();
    void suggestedName();

private:
    // A page window alone, showing path from the server once loaded (none when empty).
    TMDIChild *newPage(const QString &path);

    WebServer m_server;
    // What the pages made without a frame share, made with the first; goes after them.
    std::unique_ptr<kelvane::Browser> m_browser;
    LonePages m_pages;
};

void TestPrint::initTestCase()
{
    // The environment main() set up: nothing here may reach the real user's folders.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), downloadDir());
    qRegisterMetaType<QWebEngineDownloadRequest *>();
    routePages(m_server);
}

void TestPrint::init()
{
    QDir(downloadDir()).removeRecursively();
}

void TestPrint::cleanup()
{
    m_pages.clear();
    m_browser.reset();
    limitFileSize(RLIM_INFINITY);
}

TMDIChild *TestPrint::newPage(const QString &path)
{
    if (!m_browser)
        m_browser = std::make_unique<kelvane::Browser>();
    TMDIChild *page = m_pages.newPage(kelvane::PageContext(), QSize(700, 500));
    if (!path.isEmpty()) {
        QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
        page->navigate(m_server.url(path));
        if (!done.wait(engineTimeout))
            qWarning("the page %s did not load", qPrintable(path));
    }
    return page;
}

// Saving as PDF offers the page's title as the name in the download folder, writes a
// PDF there, and says so in the window.
void TestPrint::savesPdf()
{
    TMDIChild *page = newPage(QStringLiteral("page"));
    OfferedSave offered;
    ModalAnswerer answerer({ saveAs(&offered) });
    printerOf(page)->saveAsPdf();

    const QString saved = QDir(downloadDir()).filePath(QStringLiteral("Отчёт - 2026.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(noticeOf(page), QStringLiteral("PDF сохранён: Отчёт - 2026.pdf"),
                              engineTimeout);
    QCOMPARE(offered.title, QStringLiteral("Сохранить как PDF"));
    QCOMPARE(offered.folder, downloadDir());
    QCOMPARE(offered.name, QStringLiteral("Отчёт - 2026.pdf"));
    QCOMPARE(offered.parent, page->window());
    QCOMPARE(offered.modality, Qt::WindowModal);
    QVERIFY(readFile(saved).startsWith("%PDF"));
    QCOMPARE(entriesOf(downloadDir()), QStringList { QStringLiteral("Отчёт - 2026.pdf") });
    QCOMPARE(answerer.handled(), 1);
    QVERIFY(!printerOf(page)->busy());
}

void TestPrint::replaceAsksFirst_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("Нет") << false;
    QTest::newRow("Да") << true;
}

// Saving over a file asks first: "Нет" goes back to the dialog and, the dialog cancelled,
// leaves the file as it was; "Да" replaces it.
void TestPrint::replaceAsksFirst()
{
    QFETCH(bool, replace);
    QVERIFY(QDir().mkpath(downloadDir()));
    const QString existing = QDir(downloadDir()).filePath(QStringLiteral("old.pdf"));
    QVERIFY(writeFile(existing, "old"));
    TMDIChild *page = newPage(QStringLiteral("page"));

    QString asked;
    bool backInDialog = false;
    ModalAnswerer answerer({
        [&](QWidget *dialog) {
            QLineEdit *edit = fileNameEdit(dialog);
            QVERIFY(edit);
            typeFileName(edit, QStringLiteral("old"));
            QTest::keyClick(edit, Qt::Key_Return);
            // The box has been answered by now.
            backInDialog = dialog->isVisible();
            if (backInDialog)
                ModalAnswerer::close()(dialog);
        },
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                ModalAnswerer::close()(modal);
                return;
            }
            asked = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        },
    });
    printerOf(page)->saveAsPdf();
    if (replace) {
        QTRY_COMPARE_WITH_TIMEOUT(noticeOf(page), QStringLiteral("PDF сохранён: old.pdf"),
                                  engineTimeout);
        QVERIFY(readFile(existing).startsWith("%PDF"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!printerOf(page)->busy(), engineTimeout);
        QVERIFY(answerer.flush());
        QCOMPARE(noticeOf(page), QString());
        QCOMPARE(readFile(existing), QByteArray("old"));
    }
    QCOMPARE(asked, QStringLiteral("old.pdf уже существует.\nЗаменить его?"));
    QCOMPARE(backInDialog, !replace);
    QCOMPARE(entriesOf(downloadDir()), QStringList { QStringLiteral("old.pdf") });
    QCOMPARE(answerer.handled(), 2);
}

// A write that fails half-way (as on a full disk) says why, and leaves the file it was
// to replace as it was.
void TestPrint::failedWriteSaysWhy()
{
    QVERIFY(QDir().mkpath(downloadDir()));
    const QString existing = QDir(downloadDir()).filePath(QStringLiteral("full.pdf"));
    QVERIFY(writeFile(existing, "old"));
    TMDIChild *page = newPage(QStringLiteral("page"));
    OfferedSave offered;
    ModalAnswerer answerer(
        { saveAs(&offered, QStringLiteral("full.pdf")), ModalAnswerer::click(QMessageBox::Yes) });
    QVERIFY(limitFileSize(100));
    printerOf(page)->saveAsPdf();
    QTRY_COMPARE_WITH_TIMEOUT(noticeOf(page),
                              QStringLiteral("PDF не сохранён: full.pdf — ошибка записи на диск."),
                              engineTimeout);
    QVERIFY(limitFileSize(RLIM_INFINITY));
    QCOMPARE(readFile(existing), QByteArray("old"));
    QCOMPARE(entriesOf(downloadDir()), QStringList { QStringLiteral("full.pdf") });
}

// ---------------------------------------------------------------------------------------
// Child: a user saving into a folder of theirs they may not write (mode 0555). The
// report: "notice", what the window said once the save ended; "left", what the folder
// holds.
const ChildRole unwritableFolderRole("unwritable folder", [](const QJsonObject &) {
    kelvane::Application app(childArgc(), childArgv());
    const QString locked = QDir(QDir::homePath()).filePath(QStringLiteral("locked"));
    const QByteArray lockedName = QFile::encodeName(locked);
    if (!QDir().mkpath(locked) || ::chmod(lockedName.constData(), 0555) != 0)
        return QJsonObject { { "error", "cannot make a folder of mode 0555" } };
    const auto unlock = qScopeGuard([&] { ::chmod(lockedName.constData(), 0755); });
    if (::access(lockedName.constData(), W_OK) == 0)
        return QJsonObject { { "skip", "this user may write a folder of mode 0555" } };

    WebServer server;
    routePages(server);
    kelvane::Browser browser;
    auto page = std::make_unique<TMDIChild>(kelvane::PageContext());
    page->show();
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    page->navigate(server.url(QStringLiteral("page")));
    if (!done.wait(engineTimeout))
        return QJsonObject { { "error", "the page did not load" } };
    OfferedSave offered;
    ModalAnswerer answerer({ saveAs(&offered, QDir(locked).filePath(QStringLiteral("a.pdf"))) });
    printerOf(page.get())->saveAsPdf();
    const bool ended = QTest::qWaitFor(
        [&] { return noticeOf(page.get()).startsWith(QStringLiteral("PDF не")); }, engineTimeout);
    if (!ended)
        return QJsonObject { { "error", "the save never failed: " + noticeOf(page.get()) } };
    return QJsonObject { { "notice", noticeOf(page.get()) },
                         { "left", QJsonArray::fromStringList(entriesOf(locked)) } };
});

// Saving into a folder the user may not write says so and leaves nothing there.
void TestPrint::unwritableFolderSaysWhy()
{
    // The child runs from a copy of this test that "nobody" can reach.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const ChildRun run = unwritableFolderRole.run({}, ChildUser::Nobody, folder.path());
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report[QLatin1String("notice")].toString(),
             QStringLiteral("PDF не сохранён: a.pdf — нет прав на запись в эту папку."));
    QCOMPARE(stringsOf(run.report[QLatin1String("left")]), QStringList());
}

// Printing shows the system's print dialog, in Russian, modal to the frame only;
// cancelled, nothing is printed and nothing said, and the next print shows it again.
void TestPrint::printDialogRussianAndCancel()
{
    Program program { QByteArray() };
    QVERIFY(program.start());
    TMDIChild *page = program.frame().newPageWindow();
    QVERIFY(typeAddress(page, m_server.url(QStringLiteral("page")), engineTimeout));

    // The dialog holds up nothing but the frame: the call returns with it shown, and the
    // page goes on meanwhile.
    printerOf(page)->print();
    QWidget *shown = QApplication::activeModalWidget();
    QVERIFY(qobject_cast<QPrintDialog *>(shown));
    QCOMPARE(evaluate(page->browser()->page(), QStringLiteral("document.title = 'идёт'")),
             QVariant(QStringLiteral("идёт")));
    QVERIFY(shown->isVisible());

    QString title;
    QWidget *parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList buttons;
    ModalAnswerer answerer({},
                           ModalAnswerer::after(
                               [&](QWidget *modal) {
                                   title = modal->windowTitle();
                                   parent = modal->parentWidget();
                                   modality = modal->windowModality();
                                   for (QAbstractButton *b :
                                        modal->findChildren<QAbstractButton *>())
                                       buttons << b->text();
                               },
                               Qt::Key_Escape));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.handled(), 1, engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!printerOf(page)->busy(), engineTimeout);
    QCOMPARE(answerer.names(), QStringList { QStringLiteral("PrintDialog") });
    QCOMPARE(title, QStringLiteral("Печать"));
    QVERIFY2(buttons.contains(QStringLiteral("Отмена")), qPrintable(buttons.join(u'|')));
    QCOMPARE(parent, &program.frame());
    QCOMPARE(modality, Qt::WindowModal);
    QCOMPARE(noticeOf(page), QString());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    printerOf(page)->print();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.handled(), 2, engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!printerOf(page)->busy(), engineTimeout);
    QCOMPARE(noticeOf(page), QString());
}

// Printing to a PDF file in the print dialog writes the page's PDF there.
void TestPrint::printToFile()
{
    TMDIChild *page = newPage(QStringLiteral("page"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("печать.pdf"));
    QString printerChosen;
    ModalAnswerer answerer({ [&](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        auto *printers = modal->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = modal->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!dialog || !printers || !file) {
            ModalAnswerer::close()(modal);
            return;
        }
        // Printing to a file is the last of the printers.
        printers->setCurrentIndex(printers->count() - 1);
        printerChosen = printers->currentText();
        file->setText(target);
        dialog->accept();
    } });
    printerOf(page)->print();
    QTRY_COMPARE_WITH_TIMEOUT(noticeOf(page), QStringLiteral("PDF сохранён: печать.pdf"),
                              engineTimeout);
    QCOMPARE(printerChosen, QStringLiteral("Печать в файл (PDF)"));
    QVERIFY(readFile(target).startsWith("%PDF"));
    QCOMPARE(answerer.handled(), 1);
}

// A PDF is shown in the page window by the engine's viewer, not offered as a download;
// saved as PDF, it is the document again.
void TestPrint::pdfShownInPage()
{
    ModalAnswerer answerer;
    TMDIChild *page = newPage(QString());
    QSignalSpy downloads(page->browser(), &TWebBrowser::downloadRequested);
    QVERIFY(downloads.isValid());
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    const QString address = m_server.url(QStringLiteral("doc.pdf"));
    page->navigate(address);
    QVERIFY(done.wait(engineTimeout));

    QCOMPARE(page->windowTitle(), QStringLiteral("Kelvane '%1'").arg(address));
    QTRY_COMPARE_WITH_TIMEOUT(page->browser()->page()->title(), QStringLiteral("doc.pdf"),
                              engineTimeout);
    QCOMPARE(evaluate(page->browser()->page(),
                      QStringLiteral("document.querySelectorAll('embed[type=\"application/pdf\"]')"
                                     ".length")),
             QVariant(1));
    QVERIFY(answerer.flush());
    QCOMPARE(answerer.handled(), 0);
    QCOMPARE(downloads.count(), 0);

    OfferedSave offered;
    ModalAnswerer saver({ saveAs(&offered) });
    printerOf(page)->saveAsPdf();
    QTRY_COMPARE_WITH_TIMEOUT(noticeOf(page), QStringLiteral("PDF сохранён: doc.pdf"),
                              engineTimeout);
    QCOMPARE(offered.name, QStringLiteral("doc.pdf"));
    QVERIFY(readFile(QDir(downloadDir()).filePath(QStringLiteral("doc.pdf"))).startsWith("%PDF"));
    QCOMPARE(downloads.count(), 0);
}

// A PDF the server sends as an attachment is a download, as before: the user is asked
// where to save it.
void TestPrint::attachedPdfIsDownloaded()
{
    ModalAnswerer answerer;
    TMDIChild *page = newPage(QString());
    QSignalSpy downloads(page->browser(), &TWebBrowser::downloadRequested);
    QVERIFY(downloads.isValid());
    page->navigate(m_server.url(QStringLiteral("attached.pdf")));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.handled(), 1, engineTimeout);
    QCOMPARE(answerer.seen().constFirst().type, QStringLiteral("QFileDialog"));
    QCOMPARE(downloads.count(), 1);
}

// A page calling print() over and over gets one print dialog at a time, and after the user
// has cancelled one, the next only after a pause; meanwhile the window is the user's, who
// leaves the page, and no dialog follows.
void TestPrint::printLoopDoesNotTrap()
{
    int mostShown = 0;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> shownAt;
    QList<qint64> closedAt;
    ModalAnswerer answerer({}, [&](QWidget *modal) {
        mostShown = std::max(mostShown, printDialogsShown());
        shownAt << clock.elapsed();
        ModalAnswerer::close()(modal);
        closedAt << clock.elapsed();
    });
    TMDIChild *page = newPage(QStringLiteral("loop"));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.handled(), 2, engineTimeout);
    // A dialog is seen as it shows and answered a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(closedAt.size(), 2, engineTimeout);
    QCOMPARE(answerer.names(), QStringList(2, QStringLiteral("PrintDialog")));
    QCOMPARE(mostShown, 1);
    // Chromium's pace: 2 s after a dialog the page opened was cancelled.
    QVERIFY2(shownAt[1] - closedAt[0] >= 1900,
             qPrintable(QString::number(shownAt[1] - closedAt[0])));

    // Between two dialogs the window takes the user's address.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), nullptr, engineTimeout);
    QVERIFY(typeAddress(page, m_server.url(QStringLiteral("other")), engineTimeout));
    QCOMPARE(page->browser()->page()->title(), QStringLiteral("other"));
    QVERIFY(answerer.flush());
    QCOMPARE(mostShown, 1);
}

void TestPrint::suggestedName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("title") << "Отчёт"
                           << "http://h/a"
                           << "Отчёт.pdf";
    QTest::newRow("slashes") << "a/b\\c"
                             << "http://h/a"
                             << "a-b-c.pdf";
    QTest::newRow("a PDF's own name") << "doc.PDF"
                                      << "http://h/doc.PDF"
                                      << "doc.PDF";
    QTest::newRow("no title: the file") << ""
                                        << "http://h/dir/page.html"
                                        << "page.html.pdf";
    QTest::newRow("no title, no file: the host") << ""
                                                 << "http://example.org/"
                                                 << "example.org.pdf";
    QTest::newRow("only dots and blanks") << " .. "
                                          << "about:blank"
                                          << "страница.pdf";
    QTest::newRow("a hidden file's name") << ".profile"
                                          << "http://h/"
                                          << "profile.pdf";
}

void TestPrint::suggestedName()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(kelvane::PagePrinter::suggestedPdfName(title, address), name);
}

KELVANE_PROGRAM_TEST_MAIN_OWN_HOME(TestPrint, false)

#include "tst_print.moc"
