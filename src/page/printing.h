#pragma once

#include <QObject>

class TWebBrowser;

namespace kelvane {

class PageQuestions;

// Prints the page of one page window, or saves it as a PDF file; what it reports is
// shown inside that window.
class PagePrinter : public QObject
{
    Q_OBJECT

public:
    PagePrinter(TWebBrowser *browser, PageQuestions *questions, QWidget *window);

    // The system print dialog, then the page on the printer chosen.
    void print();
    // Asks for a file name (and before replacing a file), then writes the page there.
    void saveAsPdf();

private:
    TWebBrowser *m_browser = nullptr;
    PageQuestions *m_questions = nullptr;
    QWidget *m_window = nullptr;
};

} // namespace kelvane
