#pragma once

#include "page/asks/windowrequests.h"

#include <QObject>

class TWebBrowser;

namespace kelvane {

class PageQuestions;

// What the page of one page window asks of the engine beyond loading: windows, other
// programs, a certificate, permissions, full screen, and the news that it has crashed.
// Each gets an answer we chose, shown in that window's questions, by an object of its
// own made here.
class PageRequests : public QObject
{
    Q_OBJECT

public:
    PageRequests(TWebBrowser *browser, PageQuestions *questions, QObject *parent);

    using WindowOpener = WindowRequests::WindowOpener;
    void setWindowOpener(WindowOpener opener) { m_windows->setWindowOpener(std::move(opener)); }

private:
    WindowRequests *m_windows = nullptr;
};

} // namespace kelvane
