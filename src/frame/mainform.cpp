#include "frame/mainform.h"

#include "frame/about.h"
#include "frame/activation.h"
#include "frame/engineloader.h"
#include "text/textwindow.h"
#include "ui/filedialog.h"
#include "ui/handlers.h"
#include "ui/icons.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

using namespace kelvane;

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kelvane"));

    m_clientArea = new QMdiArea(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_clientArea);
    // After the area, so that it goes after every page window.
    m_engine = new EngineLoader(this);
    // A web view needs a window the graphics card can draw; made so from the start, the
    // frame's window is not made anew (unmapped, mapped again: a flicker) at the first
    // page window. X11 and Wayland draw such a window without the card until then; the
    // offscreen platform (the tests) has no card to draw with.
    const QString platform = QGuiApplication::platformName();
    if ((platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        && QGuiApplicationPrivate::platformIntegration()->hasCapability(
            QPlatformIntegration::OpenGL)) {
        setAttribute(Qt::WA_NativeWindow);
        windowHandle()->setSurfaceType(QSurface::OpenGLSurface);
    }

    createActions();
    createMenus();
    connect(m_clientArea, &QMdiArea::subWindowActivated, this, &TMainForm::updateActions);
    m_activation = new ActivationTracker(this);
    updateActions();

    FormCreate();
}

TMainForm::~TMainForm()
{
    // ~QWidget closes the page windows after this object has stopped being a
    // TMainForm; the area's activation signal must not reach it then.
    disconnect(m_clientArea, nullptr, this, nullptr);
    // Nor may a page window that is full screen hand the frame back to it.
    if (m_beforeFullScreen)
        disconnect(m_beforeFullScreen->closed);
}

void TMainForm::FormCreate()
{
    try {
        m_settings.load(QStringLiteral("config.ini"));
    } catch (const Failure &) {
        showMessage(QStringLiteral("Невозможно загрузить данные из Config.ini!"));
    }
}

QAction *TMainForm::makeAction(const char *name, const QString &caption, const QString &hint,
                               void (TMainForm::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(longHint(hint));
    // A command's state is recomputed when it is invoked, so a stale state never runs it.
    connect(action, &QAction::triggered, this, reportFailures([this, action, handler] {
                updateActions();
                if (action->isEnabled() && handler)
                    (this->*handler)();
            }));
    return action;
}

void TMainForm::createActions()
{
    FileNew1 = makeAction("FileNew1", QStringLiteral("&Создать окно"),
                          QStringLiteral("Создать пустое окно"), &TMainForm::FileNew1Execute);
    FileNew1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    FileNew1->setIcon(themeIcon(QStringLiteral("window-new"), QStyle::SP_FileIcon));

    FileOpen1 = makeAction("FileOpen1", QStringLiteral("&Открыть с диска"),
                           QStringLiteral("Открыть с диска"), &TMainForm::FileOpen1Execute);
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpen1->setIcon(themeIcon(QStringLiteral("document-open"), QStyle::SP_DialogOpenButton));

    FileClose1 =
        makeAction("FileClose1", QStringLiteral("&Закрыть"),
                   QStringLiteral("Закрыть активную страницу"), &TMainForm::FileClose1Execute);

    // No command is bound to it: it stays greyed.
    FileSave1 = makeAction("FileSave1", QStringLiteral("&Сохранить как..."),
                           QStringLiteral("Сохранить открытую страницу на диск"), nullptr);
    FileSave1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSave1->setIcon(themeIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton));

    FileExit1 = makeAction("FileExit1", QStringLiteral("В&ыход из программы"),
                           QStringLiteral("Выйти из Kelvane"), &TMainForm::FileExit1Execute);

    WindowCascade1 = makeAction("WindowCascade1", QStringLiteral("&Каскадом"),
                                QStringLiteral("Cascade"), &TMainForm::WindowCascade1Execute);
    WindowCascade1->setIcon(
        themeIcon(QStringLiteral("window-duplicate"), QStyle::SP_TitleBarNormalButton));
    WindowTileHorizontal1 =
        makeAction("WindowTileHorizontal1", QStringLiteral("По &Горизонтали"),
                   QStringLiteral("Tile Horizontally"), &TMainForm::WindowTileHorizontal1Execute);
    WindowTileHorizontal1->setIcon(themeIcon(QStringLiteral("view-split-top-bottom"),
                                             QStyle::SP_ToolBarVerticalExtensionButton));
    WindowTileVertical1 =
        makeAction("WindowTileVertical1", QStringLiteral("По &Вертикали"),
                   QStringLiteral("Tile Vertically"), &TMainForm::WindowTileVertical1Execute);
    WindowTileVertical1->setIcon(themeIcon(QStringLiteral("view-split-left-right"),
                                           QStyle::SP_ToolBarHorizontalExtensionButton));
    WindowMinimizeAll1 =
        makeAction("WindowMinimizeAll1", QStringLiteral("&Свернуть все"),
                   QStringLiteral("Minimize All"), &TMainForm::WindowMinimizeAll1Execute);

    HelpAbout1 = makeAction(
        "HelpAbout1", QStringLiteral("&О программе..."),
        QStringLiteral("About|Displays program information, version number, and copyright"),
        &TMainForm::HelpAbout1Execute);

    // Ctrl+N, Ctrl+O and Ctrl+S act from every window of the program, also while the
    // menu bar is hidden (full screen): a shortcut lives only while a widget showing its
    // action is visible.
    for (QAction *action : { FileNew1, FileOpen1, FileSave1 }) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action);
    }
}

QMenu *TMainForm::makeMenu(const char *name, const QString &caption, const QString &hint)
{
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setStatusTip(longHint(hint));
    connect(menu, &QMenu::aboutToShow, this, &TMainForm::updateActions);
    // Opening a menu highlights its title: its hint is shown before any entry's.
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu] { setHint(menu->menuAction()->statusTip()); });
    connect(menu, &QMenu::hovered, this, [this](QAction *action) { setHint(action->statusTip()); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Moving along the bar closes this menu once the bar has moved to the next.
        QAction *current = menuBar()->activeAction();
        if (!current || current == menu->menuAction())
            setHint(QString());
    });
    // The menu sends nothing when the mouse comes to a separator.
    menu->installEventFilter(this);
    return menu;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            const QAction *under =
                menu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (under && under->isSeparator())
                setHint(QString());
        }
    } else if (watched == menuBar() && event->type() == QEvent::Paint && !m_painted) {
        // The frame is on screen once its menu bar is drawn (a window manager may map
        // the window well after the first repaint Qt asks for).
        m_painted = true;
        QTimer::singleShot(0, this, &TMainForm::afterFirstPaint);
    } else if (watched == menuBar()) {
        // Alt moves into the bar after highlighting its first title;
        // leaving the bar, other than into one of its menus, ends the menus.
        if (event->type() == QEvent::FocusIn) {
            if (const QAction *current = menuBar()->activeAction())
                setHint(current->statusTip());
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            setHint(QString());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::createMenus()
{
    QMenu *File1 =
        makeMenu("File1", QStringLiteral("&Страница"), QStringLiteral("File related commands"));
    File1->addActions({ FileNew1, FileOpen1, FileClose1, FileSave1 });
    File1->addSeparator();
    File1->addAction(FileExit1);

    QMenu *Window1 =
        makeMenu("Window1", QStringLiteral("&Окно"), QStringLiteral("Выравнивание окон"));
    Window1->addActions(
        { WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1 });

    QMenu *Help1 = makeMenu("Help1", QStringLiteral("&Справка"), QString());
    Help1->addAction(HelpAbout1);

    // Only moving through the menus shows hints: the mouse passing over the
    // bar with no menu open does not.
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction *action) {
        if (QApplication::activePopupWidget() || menuBar()->hasFocus())
            setHint(action->statusTip());
    });
    menuBar()->installEventFilter(this);
}

QFileDialog *TMainForm::openDialog()
{
    // Made on first use: building a file dialog is a good part of the frame's start-up.
    if (!m_openDialog)
        createOpenDialog();
    return m_openDialog;
}

void TMainForm::createOpenDialog()
{
    m_openDialog = makeFileDialog(
        this, QStringLiteral("Открыть в Kelvane"), "OpenDialog", QFileDialog::AcceptOpen,
        { QStringLiteral("Страницы HTML (*.*htm*)"), QStringLiteral("Текст (*.txt)"),
          QStringLiteral("Все файлы (*)") });
}

std::optional<QString> TMainForm::runOpenDialog()
{
    if (!executeOpenDialog())
        return std::nullopt;
    return openDialogFileName();
}

bool TMainForm::executeOpenDialog()
{
    QFileDialog *dialog = openDialog();
    if (!m_openFileName.isEmpty())
        dialog->selectFile(m_openFileName);
    // Run over the window it is asked from, so that closing it hands the
    // activation back there (the text window) and not to the frame.
    QWidget *owner = QApplication::activeWindow();
    bool lent = owner && owner != this && owner->isVisible() && owner->windowType() != Qt::Popup;
    for (QWidget *w = owner; lent && w; w = w->parentWidget())
        lent = w != dialog; // the platform may still count the closed dialog active
    if (lent)
        dialog->setParent(owner, dialog->windowFlags());
    const int result = dialog->exec();
    if (lent)
        dialog->setParent(this, dialog->windowFlags());
    if (result != QDialog::Accepted)
        return false;
    m_openFileName = dialog->selectedFiles().value(0);
    return true;
}

int TMainForm::pageWindowCount() const
{
    return int(m_clientArea->subWindowList().size());
}

PageContext TMainForm::pageContext()
{
    PageContext context;
    context.settings = &m_settings;
    context.openDialog = [this] { return runOpenDialog(); };
    context.newPageWindow = [this] { return newPageWindow(); };
    context.showAsText = [this](const QString &fileName) {
        if (TForm2 *text = textWindow())
            text->showFileAsText(fileName);
    };
    context.saveAsText = [this](const QString &fileName) {
        if (TForm2 *text = textWindow())
            text->saveFileAs(fileName);
    };
    context.toggleFullScreen = [this](PageWindow *page) { togglePageFullScreen(page); };
    return context;
}

TMDIChild *TMainForm::CreatePageWindow(const QString &title)
{
    // Pressed before the engine has loaded, the command waits for it.
    BrowserEngine *engine = m_engine->engine();
    if (!engine)
        return nullptr;
    PageWindow *child = engine->createPageWindow(pageContext());
    composeWithGraphicsCard();
    // At most the size the window was designed for, sized before the area places it: the
    // area places a window at the size it has then, and a window placed while wider than
    // the area (a small frame, a large scale factor) starts left of it.
    const QSize room = m_clientArea->viewport()->size();
    child->resize(child->size().boundedTo(room * 3 / 4).expandedTo(QSize(200, 120)));
    m_clientArea->addSubWindow(child);
    // Larger than the area still, it keeps its title bar and its menu button in view.
    const QPoint placed = child->pos();
    child->move(std::max(0, std::min(placed.x(), room.width() - child->width())),
                std::max(0, std::min(placed.y(), room.height() - child->height())));
    child->show();
    m_clientArea->setActiveSubWindow(child);
    m_activation->activated(child);
    child->setWindowTitle(title);
    // A relative name is the current directory's; a directory is no file.
    if (QFileInfo(title).isFile())
        child->navigate(title);
    updateActions();
    return child->self();
}

QList<TMDIChild *> TMainForm::pageWindows() const
{
    QList<TMDIChild *> pages;
    for (QMdiSubWindow *window : m_clientArea->subWindowList()) {
        if (auto *page = dynamic_cast<PageWindow *>(window))
            pages.append(page->self());
    }
    return pages;
}

void TMainForm::updateActions()
{
    const bool anyWindow = pageWindowCount() > 0;
    // Without the engine no page window can be made; the user has been told why.
    for (QAction *action : { FileNew1, FileOpen1 })
        action->setEnabled(!m_engine->failed());
    FileClose1->setEnabled(m_clientArea->currentSubWindow() != nullptr);
    FileSave1->setEnabled(false);
    for (QAction *action :
         { WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1 })
        action->setEnabled(anyWindow);
}

QString TMainForm::longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void TMainForm::setHint(const QString &hint)
{
    if (hint == m_lastHint)
        return;
    m_lastHint = hint;
    // With no page window the hint is shown nowhere.
    if (auto *page = dynamic_cast<PageWindow *>(m_clientArea->currentSubWindow()))
        page->setStatusText(hint);
    Q_EMIT hintChanged(hint);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing the frame ends the program, whatever other window is still shown.
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::togglePageFullScreen(PageWindow *page)
{
    if (m_beforeFullScreen) {
        leavePageFullScreen();
        return;
    }
    if (!page)
        return;
    m_beforeFullScreen = BeforeFullScreen {
        page, windowState(), page->windowState(), page->geometry(), menuBar()->isVisible(), {}
    };
    // A window closed while full screen leaves the frame as it was before. (It is no
    // page window any more by then, though still watched.)
    m_beforeFullScreen->closed = connect(page, &QObject::destroyed, this, [this] {
        m_beforeFullScreen->page = nullptr;
        leavePageFullScreen();
    });
    // Changing the page window's state gives the focus to a child of its choosing.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    menuBar()->hide();
    page->setFullScreenPage(true);
    page->showMaximized();
    showFullScreen();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void TMainForm::leavePageFullScreen()
{
    if (!m_beforeFullScreen)
        return;
    const BeforeFullScreen before = *m_beforeFullScreen;
    m_beforeFullScreen.reset();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (before.frame & Qt::WindowMaximized)
        showMaximized();
    else
        showNormal();
    setWindowState(before.frame);
    menuBar()->setVisible(before.menuBar);
    disconnect(before.closed);
    if (PageWindow *page = before.page) {
        page->setFullScreenPage(false);
        if (!(before.window & (Qt::WindowMaximized | Qt::WindowMinimized))) {
            page->showNormal();
            page->setGeometry(before.geometry);
        }
        page->setWindowState(before.window);
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

TMDIChild *TMainForm::newPageWindow()
{
    return CreatePageWindow(QStringLiteral("Kelvane %1").arg(pageWindowCount() + 1));
}

void TMainForm::FileNew1Execute()
{
    newPageWindow();
}

void TMainForm::FileOpen1Execute()
{
    if (const auto name = runOpenDialog())
        CreatePageWindow(*name);
}

void TMainForm::FileClose1Execute()
{
    if (QMdiSubWindow *window = m_clientArea->currentSubWindow())
        window->close();
}

void TMainForm::FileExit1Execute()
{
    close();
}

void TMainForm::WindowCascade1Execute()
{
    // Oldest first, the active window last and on top: each window's title bar
    // keeps its left end in view, clear of the windows stacked over it.
    QRect area;
    const QList<QMdiSubWindow *> windows = arrangedSubWindows(&area);
    if (windows.isEmpty())
        return;
    const QStyle *style = windows.constFirst()->style();
    QStyleOptionTitleBar titleBar;
    titleBar.initFrom(windows.constFirst());
    const int step = std::max(
        style->pixelMetric(QStyle::PM_TitleBarHeight, &titleBar, windows.constFirst())
            + style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, windows.constFirst()),
        1);
    // As many steps as leave every window at least half the area; past them the
    // cascade starts again at the top left.
    const int room = std::min(area.width(), area.height()) / 2;
    const int steps = std::clamp(room / step + 1, 1, int(windows.size()));
    const QSize size(area.width() - (steps - 1) * step, area.height() - (steps - 1) * step);
    for (int i = 0; i < int(windows.size()); ++i) {
        const int offset = (i % steps) * step;
        windows[i]->showNormal();
        windows[i]->setGeometry(QRect(area.topLeft() + QPoint(offset, offset), size));
        windows[i]->raise();
    }
}

void TMainForm::WindowTileHorizontal1Execute()
{
    tileSubWindows(Qt::Horizontal);
}

void TMainForm::WindowTileVertical1Execute()
{
    tileSubWindows(Qt::Vertical);
}

QList<QMdiSubWindow *> TMainForm::arrangedSubWindows(QRect *area) const
{
    // The shown windows that are not minimised, the one activated longest ago
    // first; minimised windows keep their place along the bottom, and the
    // arranged ones stop above them.
    QList<QMdiSubWindow *> windows;
    *area = m_clientArea->viewport()->rect();
    int iconRow = area->bottom() + 1;
    const auto all = m_clientArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (QMdiSubWindow *window : all) {
        if (window->isHidden())
            continue;
        if (!window->isMinimized())
            windows.append(window);
        else if (window->geometry().top() > area->center().y())
            iconRow = std::min(iconRow, window->geometry().top());
    }
    area->setBottom(iconRow - 1);
    return windows;
}

void TMainForm::tileSubWindows(Qt::Orientation orientation)
{
    // Horizontal tiling stacks the windows one above the other, vertical puts
    // them side by side, the active window first.
    QRect area;
    QList<QMdiSubWindow *> windows = arrangedSubWindows(&area);
    std::reverse(windows.begin(), windows.end());
    if (windows.isEmpty())
        return;
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QRect slice;
        if (orientation == Qt::Horizontal) {
            const int top = area.top() + area.height() * i / n;
            const int bottom = area.top() + area.height() * (i + 1) / n;
            slice = QRect(area.left(), top, area.width(), bottom - top);
        } else {
            const int left = area.left() + area.width() * i / n;
            const int right = area.left() + area.width() * (i + 1) / n;
            slice = QRect(left, area.top(), right - left, area.height());
        }
        windows[i]->showNormal();
        windows[i]->setGeometry(slice);
    }
}

void TMainForm::WindowMinimizeAll1Execute()
{
    const auto windows = m_clientArea->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

void TMainForm::HelpAbout1Execute()
{
    makeLateWindows();
    if (m_aboutBox)
        m_aboutBox->execute();
}

TForm2 *TMainForm::textWindow()
{
    makeLateWindows();
    return m_textWindow;
}

DownloadsWindow *TMainForm::downloadsWindow() const
{
    const BrowserEngine *engine = m_engine->loaded();
    return engine ? engine->madeDownloadsWindow() : nullptr;
}

void TMainForm::afterFirstPaint()
{
    // The engine loads once these are made and the events waiting have been handled.
    m_engine->start();
    makeLateWindows();
    chooseIconSet();
}

void TMainForm::makeLateWindows()
{
    if (const auto make = std::exchange(m_lateWindows, nullptr))
        make();
}

void TMainForm::composeWithGraphicsCard()
{
    // Qt would make the window anew to change how it is drawn, unless it already is a
    // window the card can draw; then it only needs to be told to use the card. A window
    // made later, or already drawing with the card, needs nothing.
    QWindow *window = windowHandle();
    if (!window || window->surfaceType() != QSurface::OpenGLSurface || !backingStore()
        || backingStore()->handle()->rhi())
        return;
    QPlatformBackingStoreRhiConfig config(QPlatformBackingStoreRhiConfig::OpenGL);
    config.setEnabled(true);
    backingStore()->handle()->setRhiConfig(config);
}
