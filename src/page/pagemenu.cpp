#include "page/pagemenu.h"

#include "browser/webbrowser.h"

namespace kelvane {

PageMenu::PageMenu(TWebBrowser *browser, Commands commands, QObject *parent)
    : QObject(parent), m_browser(browser), m_commands(std::move(commands))
{
}

} // namespace kelvane
