#include "page/window/pagewindow.h"

#include "browser/browser.h"
#include "browser/chromium.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "page/asks/pagedialogs.h"
#include "page/asks/pagequestions.h"
#include "page/asks/pagerequests.h"
#include "page/controls/addressbox.h"
#include "page/controls/bookmarkpanel.h"
#include "page/controls/findbar.h"
#include "page/controls/splitter.h"
#include "page/files/pagedownloads.h"
#include "page/files/pageprinter.h"
#include "page/window/drawinghold.h"
#include "page/window/pagekeys.h"
#include "page/window/pagemenu.h"
#include "page/window/pagezoom.h"
#include "page/window/toolbarfit.h"
#include "page/window/windowkeys.h"
#include "ui/fonts.h"
#include "ui/handlers.h"
#include "ui/icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace kelvane;

namespace {

QWidget *separator(QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedWidth(8);
    return gap;
}

} // namespace

TMDIChild::TMDIChild(const PageContext &context, QWidget *parent)
    : PageWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("MDIChild"));
    setWindowTitle(QStringLiteral("MDI Child"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("PageBody"));
    body->setAutoFillBackground(true);
    body->setBackgroundRole(QPalette::Button);
    body->setFont(designFont());
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    createToolBar();
    layout->addWidget(ToolBar1);

    auto *middle = new QWidget(body);
    middle->setObjectName(QStringLiteral("PageMiddle"));
    createPanel(middle);
    layout->addWidget(middle, 1);

    m_findBar = new FindBar(WebBrowser1, body);
    layout->addWidget(m_findBar);

    StatusBar1 = new QStatusBar(body);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setTextFormat(Qt::PlainText);
    m_statusPanel->setMinimumWidth(50);
    StatusBar1->addWidget(m_statusPanel, 1);
    layout->addWidget(StatusBar1);
    m_statusPaced = new QTimer(this);
    m_statusPaced->setSingleShot(true);
    m_statusPaced->setInterval(statusInterval);
    connect(m_statusPaced, &QTimer::timeout, this, &TMDIChild::statusPaceEnded);

    setWidget(body);
    resize(701, 359);

    m_drawing = new DrawingHold(this);
    if (WebBrowser1->page()) {
        attachToPage();
        connectBrowser();
    }
    createKeys();
    FormCreate();
}

TMDIChild::~TMDIChild()
{
    // Whatever the page still waits on is answered while this window is whole.
    m_questions->cancelAll();
}

void TMDIChild::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(22, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBar1->layout()->setSpacing(0);

    auto button = [this](const char *name, const QString &caption, const QIcon &icon,
                         void (TMDIChild::*handler)()) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setAccessibleName(caption);
        b->setIcon(icon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(56, 36);
        if (handler)
            connect(b, &QToolButton::clicked, this,
                    ignoreFailures([this, handler] { (this->*handler)(); }));
        ToolBar1->addWidget(b);
        return b;
    };

    ToolButton9 =
        button("ToolButton9", QStringLiteral("M"),
               themeIcon(QStringLiteral("open-menu"), QStyle::SP_TitleBarMenuButton), nullptr);
    ToolButton9->setFixedSize(29, 36);
    ToolButton9->setPopupMode(QToolButton::InstantPopup);
    ToolButton9->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    ToolButton1 = button("ToolButton1", QStringLiteral("Назад"),
                         themeIcon(QStringLiteral("go-previous"), QStyle::SP_ArrowBack),
                         &TMDIChild::ToolButton1Click);
    ToolButton2 = button("ToolButton2", QStringLiteral("Вперед"),
                         themeIcon(QStringLiteral("go-next"), QStyle::SP_ArrowForward),
                         &TMDIChild::ToolButton2Click);
    ToolBar1->addWidget(separator(ToolBar1));
    ToolButton3 = button("ToolButton3", QStringLiteral("Стоп"),
                         themeIcon(QStringLiteral("process-stop"), QStyle::SP_BrowserStop),
                         &TMDIChild::ToolButton3Click);
    ToolButton4 = button("ToolButton4", QStringLiteral("Обновить"),
                         themeIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload),
                         &TMDIChild::ToolButton4Click);
    ToolBar1->addWidget(separator(ToolBar1));
    ToolButton5 = button("ToolButton5", QStringLiteral("Домой"),
                         themeIcon(QStringLiteral("go-home"), QStyle::SP_DirHomeIcon),
                         &TMDIChild::ToolButton5Click);
    ToolBar1->addWidget(separator(ToolBar1));

    // The address box sits 7 pixels down, like a box among taller buttons.
    auto *holder = new QWidget(ToolBar1);
    holder->setFixedWidth(233);
    ComboBox1 = new AddressBox(holder);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("Адрес"));
    ComboBox1->setHistory(&m_history);
    ComboBox1->setGeometry(0, 7, 233, ComboBox1->sizeHint().height());
    ComboBox1->setEditText(QStringLiteral("http://"));
    connect(ComboBox1, &AddressBox::enterPressed, this,
            reportFailures([this] { ComboBox1KeyDown(); }));
    ToolBar1->addWidget(holder);

    SpeedButton1 =
        button("SpeedButton1", QStringLiteral("З"), QIcon(), &TMDIChild::SpeedButton1Click);
    SpeedButton1->setAccessibleName(QStringLiteral("Закладки"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setFixedSize(24, 36);
    SpeedButton1->setFont(designFont(8, true));
    // A narrow window narrows the box rather than lose it; the page menu's button stays too.
    new ToolBarFit(ToolBar1, holder, { ToolButton9 });

    createPageMenu();
    ToolButton9->setMenu(PopupMenu1);
}

void TMDIChild::createPageMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const QString &caption, auto handler) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    item("N2", QStringLiteral("&Открыть с диска"),
         showOnFailure(QStringLiteral("Невозможно открыть!"), [this] { N2Click(); }));
    item("N10", QStringLiteral("&Сохранить на диск"), [this] { N10Click(); });
    item("N1", QStringLiteral("Показать как &текст"), [this] { N1Click(); });
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    item("N5", QStringLiteral("&Показать закладки"), reportFailures([this] { N5Click(); }));
    item("N4", QStringLiteral("&Добавить закладку"),
         showOnFailure(QStringLiteral("Невозможно добавить!"), [this] { N4Click(); }));
    item("N6", QStringLiteral("&Удалить закладку"), reportFailures([this] { N6Click(); }));
    item("N7", QStringLiteral("Удалить &все"), reportFailures([this] { N7Click(); }));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N8"));
    item("N9", QStringLiteral("&Чистая страница"), reportFailures([this] { N9Click(); }));
}

void TMDIChild::createPanel(QWidget *middle)
{
    auto *row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    ListBox1 = new BookmarkPanel(middle);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Закладки"));
    ListBox1->setModel(&m_bookmarks.list());
    connect(ListBox1, &BookmarkPanel::mouseUp, this, &TMDIChild::ListBox1MouseUp);
    ListBox1->hide();
    row->addWidget(ListBox1);

    Splitter1 = new TSplitter(ListBox1, middle);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->hide();
    row->addWidget(Splitter1);

    WebBrowser1 = new TWebBrowser(middle);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setMinimumWidth(30);
    row->addWidget(WebBrowser1, 1);
    m_questions = new PageQuestions(WebBrowser1);
    connect(m_questions, &PageQuestions::idle, this, [this] {
        if (m_deleteWhenIdle)
            deleteLater();
    });
    // A notice told once, in the first page window.
    const auto tell = [this](const QString &kind, const QString &title, const QString &text) {
        Question notice;
        notice.kind = kind;
        notice.title = title;
        notice.text = text;
        notice.buttons = { QStringLiteral("Закрыть") };
        m_questions->offer(notice, [](const Answer &) {});
    };
    // Without the engine the window keeps its address box, bookmarks and text commands.
    if (!WebBrowser1->page()) {
        if (Browser::instance()->takeRefusal())
            tell(QStringLiteral("engine"), chromiumRefusalTitle(), chromiumRefusalText());
        return;
    }
    // Nothing of this run will be kept.
    Browser *browser = Browser::instance();
    if (const ProfileProblem problem = browser->takeProfileProblem();
        problem != ProfileProblem::None)
        tell(QStringLiteral("profile"), QStringLiteral("Профиль не сохраняется"),
             browser->profileProblemText(problem));
}

void TMDIChild::attachToPage()
{
    // What the page asks beyond loading is answered in this window, by its parts.
    new PageDialogs(WebBrowser1->page(), m_questions, this);
    m_printer = new PagePrinter(WebBrowser1, m_questions, this);
    m_downloads = new PageDownloads(WebBrowser1, m_questions, m_context.downloads, this);
    new PageMenu(WebBrowser1,
                 { [this] { m_printer->print(); }, [this] { m_printer->saveAsPdf(); },
                   [this] { m_downloads->userActs(); } },
                 this);
    auto *requests = new PageRequests(WebBrowser1, m_questions, this);
    if (m_context.newPageWindow) {
        requests->setWindowOpener(reportFailures([this](const QUrl &url) {
            if (TMDIChild *child = m_context.newPageWindow())
                child->navigate(addressFromUrl(url));
        }));
    }
    connect(WebBrowser1, &TWebBrowser::pagePressed, this, [this] { m_downloads->userActs(); });
    // The page has each key first (PageKeys); the window's keys act on what it leaves alone.
    new PageKeys(WebBrowser1->view(), this);
    m_zoom = new PageZoom(WebBrowser1, this);
}

void TMDIChild::connectBrowser()
{
    // Every notification of the browser this window listens to. The engine sends them
    // from inside its own work.
    connect(WebBrowser1, &TWebBrowser::BeforeNavigate2, this,
            reportFailuresLater([this](const QString &url, bool topFrame, bool byUser) {
                WebBrowser1BeforeNavigate2(url, topFrame, byUser);
            }));
    connect(WebBrowser1, &TWebBrowser::documentShown, this,
            reportFailuresLater([this](const QString &url) { WebBrowser1DocumentShown(url); }));
    connect(WebBrowser1, &TWebBrowser::NavigateComplete2, this,
            reportFailuresLater([this](const QString &url) { WebBrowser1NavigateComplete2(url); }));
    connect(WebBrowser1, &TWebBrowser::DownloadBegin, this,
            reportFailuresLater([this] { WebBrowser1DownloadBegin(); }));
    connect(WebBrowser1, &TWebBrowser::DownloadComplete, this,
            reportFailuresLater([this] { WebBrowser1DownloadComplete(); }));
    connect(WebBrowser1, &TWebBrowser::downloadRequested, this,
            ignoreFailures([this](auto *download) { m_downloads->requested(download); }));
    connect(WebBrowser1, &TWebBrowser::linkHovered, this,
            reportFailuresLater([this](const QString &url) { WebBrowser1LinkHovered(url); }));
    connect(WebBrowser1, &TWebBrowser::loadingChanged, this, [this] { m_keys->updateEscape(); });
    if (m_context.newPageWindow) {
        WebBrowser1->setNewWindowFactory([this]() -> TWebBrowser * {
            TMDIChild *child = nullptr;
            reportFailuresLater([&] { child = m_context.newPageWindow(); })();
            if (!child)
                return nullptr;
            // It shows the empty page, which its opener may write into, until a document
            // of its own comes.
            child->nameThePage(QStringLiteral("about:blank"));
            return child->browser();
        });
    }
}

void TMDIChild::createKeys()
{
    WindowKeys::Commands commands;
    commands.refresh = [this] { ToolButton4Click(); };
    commands.back = [this] { ToolButton1Click(); };
    commands.forward = [this] { ToolButton2Click(); };
    commands.selectAddress = [this] {
        ComboBox1->setFocus(Qt::ShortcutFocusReason);
        ComboBox1->lineEdit()->selectAll();
    };
    commands.toggleFullScreen = [this] {
        if (m_context.toggleFullScreen)
            m_context.toggleFullScreen(this);
    };
    commands.escape = [this] {
        if (m_fullScreen && m_context.toggleFullScreen)
            m_context.toggleFullScreen(this);
        else if (WebBrowser1->loading())
            ToolButton3Click();
    };
    if (QWebEnginePage *page = WebBrowser1->page()) {
        commands.refreshPastCache = [page] {
            page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        };
        commands.find = [this] { m_findBar->open(); };
        commands.findNext = [this] { m_findBar->findNext(); };
        commands.findPrevious = [this] { m_findBar->findPrevious(); };
        commands.zoomIn = [this] { m_zoom->zoomIn(); };
        commands.zoomOut = [this] { m_zoom->zoomOut(); };
        commands.zoomReset = [this] { m_zoom->reset(); };
        commands.print = [this] { m_printer->print(); };
    }
    m_keys = new WindowKeys(this, { WebBrowser1, ComboBox1 }, commands,
                            [this] { return m_fullScreen || WebBrowser1->loading(); });
    // The window's own close key is the platform's: Ctrl+W alone on an X11 desktop, both
    // elsewhere. Ctrl+F4 and Ctrl+W close it on every desktop, as they close a tab in
    // mainstream browsers.
    const QList<QKeySequence> platformClose = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction *action : systemMenu()->actions()) {
        if (!platformClose.isEmpty() && action->shortcuts() == platformClose)
            action->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_F4),
                                   QKeySequence(Qt::CTRL | Qt::Key_W) });
    }
}

void TMDIChild::setFullScreenPage(bool on)
{
    m_fullScreen = on;
    ToolBar1->setVisible(!on);
    StatusBar1->setVisible(!on);
    m_keys->updateEscape();
}
