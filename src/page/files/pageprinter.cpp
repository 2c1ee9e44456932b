#include "page/files/pageprinter.h"

#include "browser/browser.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/downloadname.h"
#include "core/failure.h"
#include "core/savefile.h"
#include "page/asks/pagequestions.h"
#include "page/files/savedialog.h"
#include "ui/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>

#include <unistd.h>

namespace kelvane {

namespace {

const QString printTitle = QStringLiteral("Печать");
const QString pdfTitle = QStringLiteral("Сохранение в PDF");

// The engine drops a PDF it was making, without a word, when the page's load is stopped
// meanwhile; a page it has not made by then is taken for lost.
constexpr int pdfPatienceMs = 120000;

// Raster printing draws every page as an image at the printer's resolution: 300 dpi
// prints text sharply, where 1200 would take half a gigabyte a page.
constexpr int maxPrintResolution = 300;

// Why a file could not be written there, as the user can act on it.
QString whyNotWritten(const QString &filePath, qint64 size)
{
    const QFileInfo file(filePath);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("такой папки нет");
    if (file.isDir())
        return QStringLiteral("под этим именем уже есть папка");
    if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK) != 0)
        return QStringLiteral("нет прав на запись в эту папку");
    if (file.exists() && ::access(QFile::encodeName(filePath).constData(), W_OK) != 0)
        return QStringLiteral("нет прав на запись в этот файл");
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < size)
        return QStringLiteral("на диске не хватает места");
    return QStringLiteral("ошибка записи на диск");
}

// The page layout a PDF is saved with: A4 or, where the system's locale measures in
// inches, Letter; portrait, with margins of 10 mm.
QPageLayout defaultPdfLayout()
{
    const bool inches = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

} // namespace

PagePrinter::PagePrinter(TWebBrowser *browser, PageQuestions *questions, QWidget *window)
    : QObject(window), m_browser(browser), m_questions(questions), m_window(window)
{
    connect(m_browser->view(), &QWebEngineView::printFinished, this,
            &PagePrinter::printingFinished);
    connect(m_browser->page(), &QWebEnginePage::printRequested, this,
            &PagePrinter::pageAsksToPrint);
    connect(m_browser->page(), &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_rendererGone = true;
        if (m_job == Job::SavingPdf)
            abandon(QStringLiteral("процесс страницы завершился"));
    });
    // A page started again runs in a new process.
    connect(m_browser->page(), &QWebEnginePage::loadStarted, this,
            [this] { m_rendererGone = false; });
}

PagePrinter::~PagePrinter()
{
    delete m_dialog;
    // The engine prints on a thread of its own, which may still draw on the printer
    // after the view has gone (the view goes first, with the window's body); the
    // printer stays for it.
    if (m_job == Job::Printing)
        (void)m_printer.release();
}

QString PagePrinter::suggestedPdfName(const QString &title, const QString &address)
{
    // A title is no path: its slashes are kept apart, not taken for folders, and it names
    // no hidden file.
    const auto plain = [](QString name) {
        name.replace(QLatin1Char('/'), QLatin1Char('-'))
            .replace(QLatin1Char('\\'), QLatin1Char('-'));
        qsizetype start = 0;
        while (start < name.size() && (name[start] == QLatin1Char('.') || name[start].isSpace()))
            ++start;
        return name.mid(start).trimmed();
    };
    QString name = plain(title);
    const QUrl url(address);
    if (name.isEmpty() && (url.isLocalFile() || !url.host().isEmpty()))
        name = plain(url.fileName().isEmpty() ? url.host() : url.fileName());
    if (name.isEmpty())
        name = QStringLiteral("страница");
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QLatin1String(".pdf");
    return downloadFileName(name);
}

void PagePrinter::print()
{
    if (stillBusy())
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Modal to the frame only: the page goes on, and so do the program's other windows.
    auto *dialog = new QPrintDialog(m_printer.get(), m_window->window());
    dialog->setObjectName(QStringLiteral("PrintDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Neither a selection nor "the current page" means anything to the engine's printing.
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    connect(dialog, &QDialog::finished, this, &PagePrinter::printDialogDone);
    m_dialog = dialog;
    dialog->open();
}

// The page's own requests to print (window.print() from a script; the engine passes on
// every one, however often), paced as Chromium paces a script's print(): the first is shown at
// once; after a print dialog a page opened has closed, the page's next request is ignored for 2 s,
// three times over, then for 4, 8, 16 and at most 32 s; once the user has printed, the
// page's requests are taken at once again. A page calling print() in a loop thus leaves
// the user that long between its dialogs to leave it. Never more than one dialog.
void PagePrinter::pageAsksToPrint()
{
    if (busy())
        return;
    if (m_pageDialogs > 0) {
        const int waitSeconds = m_pageDialogs > 3 ? std::min(2 << (m_pageDialogs - 3), 32) : 2;
        if (m_sincePageDialog.isValid() && m_sincePageDialog.elapsed() < waitSeconds * 1000)
            return;
    }
    ++m_pageDialogs;
    m_pageAsked = true;
    print();
}

void PagePrinter::printDialogDone(int result)
{
    QDialog *dialog = m_dialog;
    m_dialog = nullptr;
    if (m_pageAsked) {
        m_pageAsked = false;
        m_sincePageDialog.start();
    }
    // The dialog is deleted only after this, and keeps its printer until then.
    const auto keepForDialog = [&] {
        QPrinter *printer = m_printer.release();
        if (dialog)
            connect(dialog, &QObject::destroyed, [printer] { delete printer; });
        else
            delete printer;
    };
    if (result != QDialog::Accepted) {
        keepForDialog();
        return;
    }
    m_pageDialogs = 0;
    // Printing to a file writes the page's own PDF, its text as text, not pictures of it.
    if (m_printer->outputFormat() == QPrinter::PdfFormat
        && !m_printer->outputFileName().isEmpty()) {
        const QString file = m_printer->outputFileName();
        const QPageLayout layout = m_printer->pageLayout();
        const QPageRanges ranges = m_printer->pageRanges();
        keepForDialog();
        startSavingPdf(file, layout, ranges);
        return;
    }
    startPrinting();
}

void PagePrinter::startPrinting()
{
    // The engine's printing reads through a null pointer when it has no page to print
    // (Qt 6.4.2), as after the page's process has ended.
    if (m_rendererGone) {
        m_printer.reset();
        startNotice(printTitle,
                    QStringLiteral("Страница не напечатана: процесс страницы завершился."));
        return;
    }
    if (m_printer->resolution() > maxPrintResolution)
        m_printer->setResolution(maxPrintResolution);
    m_job = Job::Printing;
    ++m_jobNumber;
    const QString printer = m_printer->printerName();
    startNotice(printTitle,
                printer.isEmpty()
                    ? QStringLiteral("Страница готовится к печати…")
                    : QStringLiteral("Страница готовится к печати на %1…").arg(printer));
    m_browser->view()->print(m_printer.get());
}

void PagePrinter::printingFinished(bool success)
{
    if (m_job != Job::Printing)
        return;
    m_job = Job::None;
    const QString printer = m_printer ? m_printer->printerName() : QString();
    m_printer.reset();
    if (!success)
        notify(QStringLiteral("Страница не напечатана: принтер её не принял."));
    else if (printer.isEmpty())
        notify(QStringLiteral("Страница отправлена на печать."));
    else
        notify(QStringLiteral("Страница отправлена на печать: %1").arg(printer));
}

void PagePrinter::saveAsPdf()
{
    if (stillBusy())
        return;
    QFileDialog *dialog = makeFileDialog(
        m_window->window(), QStringLiteral("Сохранить как PDF"), "PdfSaveDialog",
        QFileDialog::AcceptSave,
        { QStringLiteral("Документы PDF (*.pdf)"), QStringLiteral("Все файлы (*)") });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    Browser *browser = Browser::instance();
    const QString folder = browser ? browser->lastPdfFolder() : QString();
    dialog->setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder
                                                                        : downloadFolder());
    const QWebEnginePage *page = m_browser->page();
    dialog->selectFile(suggestedPdfName(page->title(), page->url().toString()));
    // The widget dialog asks before it replaces a file (no DontConfirmOverwrite), and
    // goes back to the names when the user says no.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        m_dialog = nullptr;
        if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        const QString file = dialog->selectedFiles().constFirst();
        if (Browser *browser = Browser::instance())
            browser->setLastPdfFolder(QFileInfo(file).absolutePath());
        startSavingPdf(file, defaultPdfLayout(), {});
    });
    m_dialog = dialog;
    dialog->open();
}

void PagePrinter::startSavingPdf(const QString &filePath, const QPageLayout &layout,
                                 const QPageRanges &ranges)
{
    m_target = filePath;
    const QString name = QFileInfo(filePath).fileName();
    if (m_rendererGone) {
        startNotice(pdfTitle,
                    QStringLiteral("PDF не сохранён: %1 — процесс страницы завершился.").arg(name));
        return;
    }
    m_job = Job::SavingPdf;
    const int job = ++m_jobNumber;
    startNotice(pdfTitle, QStringLiteral("Страница сохраняется в PDF: %1…").arg(name));
    // The engine's own writer would cut an existing file short before it writes, and
    // says only that it failed: the PDF comes here, and is written as every file of
    // ours is, whole or not at all.
    QPointer<PagePrinter> self(this);
    m_browser->page()->printToPdf(
        [self, job](const QByteArray &data) {
            if (self)
                self->pdfMade(job, data);
        },
        layout, ranges);
    QTimer::singleShot(pdfPatienceMs, this, [this, job] {
        if (m_job == Job::SavingPdf && m_jobNumber == job)
            abandon(QStringLiteral("страница не ответила"));
    });
}

void PagePrinter::pdfMade(int job, const QByteArray &data)
{
    if (m_job != Job::SavingPdf || job != m_jobNumber)
        return;
    m_job = Job::None;
    const QString name = QFileInfo(m_target).fileName();
    if (data.isEmpty()) {
        notify(
            QStringLiteral("PDF не сохранён: %1 — страница не дала ни одной страницы.").arg(name));
        return;
    }
    try {
        writeFileContents(m_target, data);
    } catch (const Failure &) {
        notify(QStringLiteral("PDF не сохранён: %1 — %2.")
                   .arg(name, whyNotWritten(m_target, data.size())));
        return;
    }
    notify(QStringLiteral("PDF сохранён: %1").arg(name));
}

void PagePrinter::abandon(const QString &why)
{
    m_job = Job::None;
    ++m_jobNumber;
    notify(QStringLiteral("PDF не сохранён: %1 — %2.").arg(QFileInfo(m_target).fileName(), why));
}

bool PagePrinter::stillBusy()
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return true;
    }
    if (m_job == Job::None)
        return false;
    notify(m_job == Job::Printing ? QStringLiteral("Страница ещё печатается.")
                                  : QStringLiteral("Страница ещё сохраняется в PDF: %1")
                                        .arg(QFileInfo(m_target).fileName()));
    return true;
}

void PagePrinter::startNotice(const QString &title, const QString &text)
{
    // A new job's notice replaces what the last one said.
    if (m_notice && m_questions)
        m_questions->cancel(m_notice);
    m_notice = 0;
    m_noticeTitle = title;
    notify(text);
}

void PagePrinter::notify(const QString &text)
{
    if (!m_questions)
        return;
    if (m_notice && m_questions->setText(m_notice, text))
        return;
    Question question;
    question.kind = QStringLiteral("print");
    question.title = m_noticeTitle;
    question.text = text;
    question.buttons = { QStringLiteral("Закрыть") };
    QPointer<PagePrinter> self(this);
    const int id = m_questions->offer(question, [self](const Answer &) {
        if (self)
            self->m_notice = 0;
    });
    m_notice = id;
}

} // namespace kelvane
