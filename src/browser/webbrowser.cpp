#include "browser/webbrowser.h"

#include "browser/browser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "core/failure.h"

#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

using namespace kelvane;

TWebBrowser::TWebBrowser(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const Browser *browser = Browser::instance();
    if (!browser)
        qFatal("a browser is made before the program's Browser, or after it");
    if (!browser->mayStart()) {
        // An empty page area; every command does nothing.
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("NoEngine"));
        empty->setAutoFillBackground(true);
        empty->setBackgroundRole(QPalette::Base);
        // Like a page, it takes the focus, so that the window's keys reach the window.
        empty->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(empty);
        layout->addWidget(empty);
        return;
    }
    m_view = new QWebEngineView(this);
    m_page = new WebPage(this);
    m_view->setPage(m_page);
    layout->addWidget(m_view);
    // The engine's own menu offers tabs and tools this program lacks: its owner shows one.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TWebBrowser::contextMenuRequested);
    connect(m_page, &WebPage::navigationStarting, this, [this](const QUrl &url, bool isMainFrame) {
        reportStart(url, isMainFrame, Heard::Asked);
    });
    connect(m_page, &WebPage::downloadRequested, this, &TWebBrowser::downloadRequested);
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                if (isEmptyPage(info.url()))
                    reportStart(info.url(), true, Heard::Loading);
                Q_EMIT DownloadBegin();
            });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        Q_EMIT NavigateComplete2(addressFromUrl(m_page->url()));
        Q_EMIT DownloadComplete();
    });
    connect(m_page, &QWebEnginePage::loadStarted, this, &TWebBrowser::loadingChanged);
    connect(m_page, &QWebEnginePage::loadFinished, this, &TWebBrowser::loadingChanged);
}

TWebBrowser::~TWebBrowser()
{
    // A load still under way is stopped first: one that turned into a download after
    // the page had gone would reach the profile with no page, and the engine's own
    // QWebEngineDownloadRequest::page() then reads through a null pointer (Qt 6.4.2).
    // (A page that never loaded is left alone: any action would start the engine for it.)
    if (!m_page)
        return;
    if (m_page->isLoading())
        m_page->triggerAction(QWebEnginePage::Stop);
    // Both go while this is still a whole TWebBrowser, since the page reports to it;
    // the view first, as it holds the page it shows.
    delete m_view;
    delete m_page;
}

void TWebBrowser::setNewWindowFactory(NewWindowFactory factory)
{
    if (!m_page)
        return;
    WebPage::NewWindowFactory pages;
    if (factory) {
        pages = [factory = std::move(factory)]() -> WebPage * {
            TWebBrowser *target = factory();
            return target ? target->page() : nullptr;
        };
    }
    m_page->setNewWindowFactory(std::move(pages));
}

bool TWebBrowser::loading() const
{
    return m_page && m_page->isLoading();
}

void TWebBrowser::reportStart(const QUrl &url, bool topFrame, Heard heard)
{
    // The engine asks nothing before it shows an empty page, whether Back, a link or a
    // script leads there: its start is reported as the load begins, unless Navigate or
    // the engine's question reported it already.
    if (heard == Heard::Loading) {
        const bool told =
            url.toString().compare(m_reportedBlank.toString(), Qt::CaseInsensitive) == 0;
        m_reportedBlank.clear();
        if (told)
            return;
    } else if (topFrame && isEmptyPage(url)) {
        m_reportedBlank = url;
    }
    Q_EMIT BeforeNavigate2(addressFromUrl(url), topFrame);
}

void TWebBrowser::Navigate(const QString &address)
{
    if (!m_page)
        return;
    const QUrl url = urlFromAddress(address);
    if (!isNavigable(url))
        throw Failure(invalidAddressText());
    // The engine asks nothing before it shows an empty page, so its start is reported here.
    // A load not yet started gives way to this one, and so does its report.
    m_reportedBlank.clear();
    if (isEmptyPage(url))
        reportStart(url, true, Heard::Asked);
    // Such a file is reported as any start is, so the window shows its name, but the
    // engine never gets to open it.
    if (opensForever(url)) {
        reportStart(url, true, Heard::Asked);
        Q_EMIT NavigateComplete2(addressFromUrl(m_page->url()));
        return;
    }
    m_view->load(url);
}

void TWebBrowser::act(void (QWebEngineView::*command)())
{
    if (!m_view)
        return;
    m_reportedBlank.clear();
    (m_view->*command)();
}

void TWebBrowser::GoBack()
{
    act(&QWebEngineView::back);
}

void TWebBrowser::GoForward()
{
    act(&QWebEngineView::forward);
}

void TWebBrowser::Refresh()
{
    act(&QWebEngineView::reload);
}

void TWebBrowser::Stop()
{
    act(&QWebEngineView::stop);
}
