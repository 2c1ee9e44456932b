#include "browser/webbrowser.h"

#include "browser/browser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "core/failure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <utility>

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
    connect(m_page, &WebPage::navigationStarting, this,
            [this](const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame) {
                reportStart(url, isMainFrame, Heard::Asked, startedByUser(url, type, isMainFrame));
            });
    connect(m_page, &WebPage::downloadRequested, this, &TWebBrowser::downloadRequested);
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                if (isEmptyPage(info.url())) {
                    // Whoever leads there, the engine asks nothing: the user's command, or
                    // a click on a link to it, is the user's start.
                    bool byUser = std::exchange(m_commanded, std::nullopt).has_value();
                    if (!m_clicked.isEmpty() && m_clicked == info.url()) {
                        m_clicked.clear();
                        byUser = true;
                    }
                    reportStart(info.url(), true, Heard::Loading, byUser);
                }
                Q_EMIT DownloadBegin();
            });
    connect(m_page, &QWebEnginePage::urlChanged, this, &TWebBrowser::urlChanged);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        Q_EMIT NavigateComplete2(addressFromUrl(m_page->url()));
        Q_EMIT DownloadComplete();
    });
    connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString &url) {
        m_hovered = QUrl(url);
        Q_EMIT linkHovered(url.isEmpty() ? QString() : addressFromUrl(m_hovered));
    });
    m_view->installEventFilter(this);
    followSurface();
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

bool TWebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // The view sets its new surface as its focus proxy only after taking it in.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, &TWebBrowser::followSurface, Qt::QueuedConnection);
        return false;
    }
    if (watched != m_surface)
        return false;
    // A click follows the link under the pointer, if any: that navigation is the user's.
    if (event->type() == QEvent::MouseButtonRelease) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::MiddleButton)
            m_clicked = m_hovered;
    }
    const bool press = event->type() == QEvent::MouseButtonPress
        || (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape);
    // A press gives the surface the keyboard first; a window in the background that the
    // press did not bring forward has not been acted in.
    if (press && m_surface->window()->isActiveWindow()
        && QApplication::focusWidget() == m_surface)
        Q_EMIT pagePressed();
    return false;
}

void TWebBrowser::followSurface()
{
    QWidget *now = m_view ? m_view->focusProxy() : nullptr;
    if (now == m_surface)
        return;
    if (m_surface)
        m_surface->removeEventFilter(this);
    m_surface = now;
    if (now)
        now->installEventFilter(this);
}

bool TWebBrowser::startedByUser(const QUrl &url, QWebEnginePage::NavigationType type, bool topFrame)
{
    // Only a load the program starts itself is typed.
    if (type == QWebEnginePage::NavigationTypeTyped)
        return true;
    if (topFrame && m_commanded) {
        if (std::exchange(m_commanded, std::nullopt) == type)
            return true;
    }
    // The engine calls a script's navigation a link's too: the link the user clicked tells.
    if (type == QWebEnginePage::NavigationTypeLinkClicked && !m_clicked.isEmpty()
        && url == m_clicked) {
        m_clicked.clear();
        return true;
    }
    return false;
}

void TWebBrowser::urlChanged()
{
    // The engine shows the address of a load it was asked for, or of a new window's first
    // one, before anything has come; the page's history holds what the page has shown.
    // Only where the two agree is the address the document's.
    if (!m_page->isLoading())
        return;
    const QUrl shown = m_page->url();
    const QWebEngineHistoryItem current = m_page->history()->currentItem();
    if (shown != (current.isValid() ? current.url() : QUrl()))
        return;
    // A new window holds the empty page until something comes.
    Q_EMIT documentShown(shown.isEmpty() ? QStringLiteral("about:blank") : addressFromUrl(shown));
}

void TWebBrowser::reportStart(const QUrl &url, bool topFrame, Heard heard, bool byUser)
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
    Q_EMIT BeforeNavigate2(addressFromUrl(url), topFrame, byUser);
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
    m_commanded.reset();
    if (isEmptyPage(url))
        reportStart(url, true, Heard::Asked, true);
    // Such a file is reported as any start is, so the window shows its name, but the
    // engine never gets to open it.
    if (opensForever(url)) {
        reportStart(url, true, Heard::Asked, true);
        Q_EMIT NavigateComplete2(addressFromUrl(m_page->url()));
        return;
    }
    m_view->load(url);
}

void TWebBrowser::act(void (QWebEngineView::*command)(),
                      std::optional<QWebEnginePage::NavigationType> starts)
{
    if (!m_view)
        return;
    m_reportedBlank.clear();
    m_commanded = starts;
    (m_view->*command)();
}

void TWebBrowser::GoBack()
{
    act(&QWebEngineView::back, m_view && m_view->history()->canGoBack()
            ? std::optional(QWebEnginePage::NavigationTypeBackForward)
            : std::nullopt);
}

void TWebBrowser::GoForward()
{
    act(&QWebEngineView::forward, m_view && m_view->history()->canGoForward()
            ? std::optional(QWebEnginePage::NavigationTypeBackForward)
            : std::nullopt);
}

void TWebBrowser::Refresh()
{
    act(&QWebEngineView::reload, QWebEnginePage::NavigationTypeReload);
}

void TWebBrowser::Stop()
{
    act(&QWebEngineView::stop);
}
