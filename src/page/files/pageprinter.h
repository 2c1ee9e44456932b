#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QString>

#include <memory>

class QPrinter;
class TWebBrowser;

namespace kelvane {

class PageQuestions;

// Prints the page of one page window, or saves it as a PDF file; what it reports is
// shown inside that window. The page's own requests to print (a script's window.print())
// take the same way as print().
class PagePrinter : public QObject
{
    Q_OBJECT

public:
    PagePrinter(TWebBrowser *browser, PageQuestions *questions, QWidget *window);
    ~PagePrinter() override;

    // The system print dialog, then the page on the printer chosen.
    void print();
    // Asks for a file name (and before replacing a file), then writes the page there.
    void saveAsPdf();

    // A print or a save is under way: from its dialog until the page is printed or the
    // file written.
    bool busy() const { return m_dialog || m_job != Job::None; }
    // The engine is preparing the page for a printer: stopping the page now would crash
    // it (Qt 6.4.2).
    bool printing() const { return m_job == Job::Printing; }

    // The file name offered for the page saved as PDF: its title made a safe file name,
    // with ".pdf" added unless it has it.
    static QString suggestedPdfName(const QString &title, const QString &address);

private:
    enum class Job { None, Printing, SavingPdf };

    void pageAsksToPrint();
    void printDialogDone(int result);
    void startPrinting();
    void printingFinished(bool success);
    void startSavingPdf(const QString &filePath, const QPageLayout &layout,
                        const QPageRanges &ranges);
    void pdfMade(int job, const QByteArray &data);
    // The job under way has ended, for the reason given, before the engine said.
    void abandon(const QString &why);
    // Says so and raises the dialog, or says what runs, when a print or a save is under
    // way; false when none is.
    bool stillBusy();
    // A notice of its own for a new job, in place of the last job's.
    void startNotice(const QString &title, const QString &text);
    // Shows text in this printer's notice in the window: the open one, else a new one.
    void notify(const QString &text);

    TWebBrowser *m_browser = nullptr;
    QPointer<PageQuestions> m_questions;
    QWidget *m_window = nullptr;

    // The open dialog, print or save; never more than one.
    QPointer<QDialog> m_dialog;
    std::unique_ptr<QPrinter> m_printer;
    Job m_job = Job::None;
    // Each job has a number, so that an answer the engine gives late for an abandoned
    // job is told apart from the answer for the current one.
    int m_jobNumber = 0;
    QString m_target; // the file a PDF is saved as
    int m_notice = 0;
    QString m_noticeTitle;
    // The page's own requests to print are taken at a pace (see pageAsksToPrint).
    bool m_pageAsked = false;
    int m_pageDialogs = 0;
    QElapsedTimer m_sincePageDialog;
    bool m_rendererGone = false;
};

} // namespace kelvane
