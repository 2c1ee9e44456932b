/*
 * Builds the objects that answer what one page asks for beyond loading, giving each the same
 * questions queue where it has something to show, and ties a crash to leaving full screen.
 */
#include "page/asks/pagerequests.h"

#include "browser/browser.h"
#include "browser/webbrowser.h"
#include "page/asks/certificatequestions.h"
#include "page/asks/crashnotice.h"
#include "page/asks/pagefullscreen.h"
#include "page/asks/pagepermissions.h"

namespace kelvane {

PageRequests::PageRequests(TWebBrowser *browser, PageQuestions *questions, QObject *parent)
    : QObject(parent)
{
    // Kept in a member, unlike the others, because setWindowOpener() passes the opener on to it
    // later.
    m_windows = new WindowRequests(browser->page(), questions, this);
    new CertificateQuestions(browser->page(), questions, this);
    new PagePermissions(browser->page(), questions, Browser::instance()->permissions(), this);
    auto *fullScreen = new PageFullScreen(browser, this);
    auto *crash = new CrashNotice(browser, questions, this);
    // The notice shows in the page window, which the full-screen view would cover.
    connect(crash, &CrashNotice::pageCrashed, fullScreen, &PageFullScreen::leave);
}

} // namespace kelvane
