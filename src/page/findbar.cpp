#include "page/findbar.h"

#include "browser/webbrowser.h"

namespace kelvane {

FindBar::FindBar(TWebBrowser *browser, QWidget *parent) : QWidget(parent), m_browser(browser)
{
    setObjectName(QStringLiteral("FindBar"));
    hide();
}

void FindBar::open()
{
    show();
}

void FindBar::findNext()
{
    open();
}

void FindBar::findPrevious()
{
    open();
}

void FindBar::closeBar()
{
    hide();
}

} // namespace kelvane
