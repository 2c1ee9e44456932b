#include "page/printing.h"

#include "browser/webbrowser.h"
#include "page/questions.h"

#include <QWidget>

namespace kelvane {

PagePrinter::PagePrinter(TWebBrowser *browser, PageQuestions *questions, QWidget *window)
    : QObject(window), m_browser(browser), m_questions(questions), m_window(window)
{
}

void PagePrinter::print()
{
}

void PagePrinter::saveAsPdf()
{
}

} // namespace kelvane
