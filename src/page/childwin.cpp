#include "childwin.h"

#include "codepage.h"
#include "fonts.h"
#include "handlers.h"
#include "icons.h"
#include "splitter.h"
#include "unit2.h"
#include "webbrowser.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include <unistd.h>

using namespace kelvane;

namespace {

// A single-line box never holds a line break: what is pasted ends at the first one.
qsizetype lineEndIn(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n\\x{0}]"));
    return text.indexOf(lineEnd);
}

// Every bookmark row is 13 pixels high, whatever the font.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), 13 };
    }
};

QWidget *separator(QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedWidth(8);
    return gap;
}

} // namespace

TMDIChild::TMDIChild(const PageContext &context, QWidget *parent)
    : QMdiSubWindow(parent), m_context(context)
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

    setWidget(body);
    resize(701, 359);

    FormCreate();
}

TMDIChild::~TMDIChild() = default;

QString TMDIChild::bookmarkFileName()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/pages.kvn");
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
    ComboBox1 = new QComboBox(holder);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("Адрес"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setMaxVisibleItems(8);
    ComboBox1->setModel(&m_history);
    ComboBox1->setGeometry(0, 7, 233, ComboBox1->sizeHint().height());
    ComboBox1->setEditText(QStringLiteral("http://"));
    QLineEdit *edit = ComboBox1->lineEdit();
    // The box's own Enter and focus-out handling would swap the typed text for a
    // history entry in that entry's letter case.
    QObject::disconnect(edit, &QLineEdit::returnPressed, ComboBox1, nullptr);
    QObject::disconnect(edit, &QLineEdit::editingFinished, ComboBox1, nullptr);
    // A line edit cuts its text at 32767 characters; a longer address would show cut
    // and be navigated to cut. The engine itself takes addresses up to 2 MiB.
    edit->setMaxLength(2 * 1024 * 1024);
    ComboBox1->installEventFilter(this);
    ComboBox1->view()->installEventFilter(this);
    // Pastes go through pasteAddress(); a drop would go round it.
    edit->installEventFilter(this);
    edit->setAcceptDrops(false);
    connect(edit, &QLineEdit::textEdited, this, &TMDIChild::completeAddress);
    connect(edit, &QLineEdit::textChanged, this, [edit](const QString &text) {
        const qsizetype cut = lineEndIn(text);
        if (cut >= 0)
            edit->setText(text.left(cut));
    });
    ToolBar1->addWidget(holder);

    SpeedButton1 =
        button("SpeedButton1", QStringLiteral("З"), QIcon(), &TMDIChild::SpeedButton1Click);
    SpeedButton1->setAccessibleName(QStringLiteral("Закладки"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setFixedSize(24, 36);
    SpeedButton1->setFont(designFont(8, true));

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

    ListBox1 = new QListView(middle);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Закладки"));
    ListBox1->setModel(&m_bookmarks);
    ListBox1->setItemDelegate(new FixedHeightDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setFixedWidth(169);
    ListBox1->setBackgroundRole(QPalette::Midlight);
    QPalette pal = ListBox1->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Midlight));
    ListBox1->setPalette(pal);
    ListBox1->viewport()->installEventFilter(this);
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
    // The engine sends these from inside its own work.
    connect(WebBrowser1, &TWebBrowser::BeforeNavigate2, this,
            reportFailuresLater([this](const QString &url) { WebBrowser1BeforeNavigate2(url); }));
    connect(WebBrowser1, &TWebBrowser::DownloadBegin, this,
            reportFailuresLater([this] { WebBrowser1DownloadBegin(); }));
    connect(WebBrowser1, &TWebBrowser::DownloadComplete, this,
            reportFailuresLater([this] { WebBrowser1DownloadComplete(); }));
    if (m_context.newPageWindow) {
        WebBrowser1->setNewWindowFactory([this]() -> TWebBrowser * {
            TMDIChild *child = nullptr;
            reportFailuresLater([&] { child = m_context.newPageWindow(); })();
            return child ? child->browser() : nullptr;
        });
    }
}

void TMDIChild::FormCreate()
{
    // Set once the buttons are in: adding them resets the bar's minimum height.
    ToolBar1->setFixedHeight(40);
    if (m_context.settings && m_context.settings->valueOf("showcaptions") == "0") {
        ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
        ToolBar1->setFixedHeight(27);
        for (QToolButton *b :
             { ToolButton9, ToolButton1, ToolButton2, ToolButton3, ToolButton4, ToolButton5 }) {
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            b->setFixedHeight(25);
        }
        SpeedButton1->setFixedHeight(25);
        ComboBox1->move(0, 2);
    }
    try {
        m_bookmarks.load(bookmarkFileName());
    } catch (...) {
        // No bookmark file yet, or an unreadable one: the panel stays as it is.
    }
}

void TMDIChild::FormActivate()
{
    try {
        m_bookmarks.load(bookmarkFileName());
    } catch (...) {
    }
    ListBox1->clearSelection();
    if (m_firstActivation) {
        m_firstActivation = false;
        ComboBox1->setFocus(Qt::OtherFocusReason);
    }
}

void TMDIChild::FormClose()
{
    // A closed page window goes, with its history and its bookmarks.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TMDIChild::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMdiSubWindow::closeEvent(event);
}

QString TMDIChild::statusText() const
{
    return m_statusPanel->text();
}

void TMDIChild::setStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

bool TMDIChild::eventFilter(QObject *watched, QEvent *event)
{
    // The address box's filter is installed before the list exists.
    if (ListBox1 && watched == ListBox1->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            ListBox1MouseUp(mouse->button(), mouse->position().toPoint());
            return false;
        }
        // Only the left button selects: a right or middle click must not pick
        // the entry that "Удалить закладку" removes.
        if ((event->type() == QEvent::MouseButtonPress
             || event->type() == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
            ListBox1->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    if (watched == ComboBox1->view()) {
        // The list opens on the entry the box holds, if any: not on whichever
        // entry was picked last, which Enter would then open in place of the text.
        if (event->type() == QEvent::Show) {
            QAbstractItemView *list = ComboBox1->view();
            const qsizetype row = m_history.find(codepage::encode(ComboBox1->currentText()));
            list->selectionModel()->setCurrentIndex(row < 0 ? QModelIndex()
                                                            : list->model()->index(int(row), 0),
                                                    QItemSelectionModel::ClearAndSelect);
        }
        // With its list open the box hands Enter to the list, which puts the
        // highlighted entry into the box: that is what is navigated to, after;
        // with none highlighted, the text as it stands.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                QMetaObject::invokeMethod(this, reportFailures([this] {
                                              ComboBox1->hidePopup();
                                              ComboBox1KeyDown();
                                          }),
                                          Qt::QueuedConnection);
        }
    }
    if (watched == ComboBox1->lineEdit()) {
        if (event->type() == QEvent::ContextMenu) {
            // The edit menu of the box, with its "Paste" going through pasteAddress().
            std::unique_ptr<QMenu> menu(ComboBox1->lineEdit()->createStandardContextMenu());
            const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
            for (QAction *action : menu->actions()) {
                if (action->text().section(u'\t', 0, 0) == paste) {
                    action->disconnect();
                    connect(action, &QAction::triggered, this,
                            [this] { pasteAddress(QClipboard::Clipboard); });
                }
            }
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()) {
            pasteAddress(QClipboard::Selection);
            return true;
        }
    }
    // The box itself has the focus; its line edit only gets keys handed on.
    if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            m_typed = false;
            pasteAddress(QClipboard::Clipboard);
            return true;
        }
        // Key code 13 is both Enter keys, whatever the modifiers; the box still gets the key.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            reportFailures([this] { ComboBox1KeyDown(); })();
        m_typed = !key->text().isEmpty() && key->text().front().isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
    // What an input method commits (dead keys, compose, composition) is typed too.
    if (watched == ComboBox1 && event->type() == QEvent::InputMethod)
        m_typed = !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    return QMdiSubWindow::eventFilter(watched, event);
}

void TMDIChild::pasteAddress(QClipboard::Mode mode)
{
    // The line edit's own paste copies the box's text once for every character
    // that does not fit: a long clipboard froze the window. What fits, up to the
    // first line break, goes in at once.
    QString text = QGuiApplication::clipboard()->text(mode);
    const qsizetype cut = lineEndIn(text);
    if (cut >= 0)
        text.truncate(cut);
    QLineEdit *edit = ComboBox1->lineEdit();
    const qsizetype room = edit->maxLength() - (edit->text().size() - edit->selectedText().size());
    text.truncate(std::max<qsizetype>(0, room));
    edit->insert(text);
}

void TMDIChild::completeAddress(const QString &text)
{
    // Only typing completes: erasing a completion must not bring it back, and
    // pasted text stays as pasted.
    if (!std::exchange(m_typed, false) || text.isEmpty())
        return;
    QLineEdit *edit = ComboBox1->lineEdit();
    if (edit->cursorPosition() != text.size())
        return;
    const qsizetype found = m_history.findPrefix(codepage::encode(text));
    if (found < 0)
        return;
    const QString entry = codepage::decode(m_history.get(found));
    if (entry.size() <= text.size())
        return;
    // The typed characters stay as typed; the rest is selected, so the next key replaces it.
    edit->setText(text + entry.mid(text.size()));
    edit->setSelection(int(edit->text().size()), -int(entry.size() - text.size()));
}

void TMDIChild::ToolButton1Click()
{
    WebBrowser1->GoBack();
}

void TMDIChild::ToolButton2Click()
{
    WebBrowser1->GoForward();
}

void TMDIChild::ToolButton3Click()
{
    WebBrowser1->Stop();
}

void TMDIChild::ToolButton4Click()
{
    WebBrowser1->Refresh();
}

void TMDIChild::ToolButton5Click()
{
    // Read at every press; a missing key navigates to the empty address.
    const QByteArray home =
        m_context.settings ? m_context.settings->valueOf("homepage") : QByteArray();
    WebBrowser1->Navigate(codepage::decode(home));
}

void TMDIChild::ComboBox1KeyDown()
{
    const QString text = ComboBox1->currentText();
    if (!text.isEmpty())
        WebBrowser1->Navigate(text);
}

void TMDIChild::N2Click()
{
    if (!m_context.openDialog)
        return;
    if (const auto name = m_context.openDialog())
        WebBrowser1->Navigate(*name);
}

void TMDIChild::N9Click()
{
    WebBrowser1->Navigate(QStringLiteral("about:blank"));
}

void TMDIChild::N1Click()
{
    if (m_context.textWindow)
        m_context.textWindow->showFileAsText(ComboBox1->currentText());
}

void TMDIChild::N10Click()
{
    if (m_context.textWindow)
        m_context.textWindow->saveFileAs(ComboBox1->currentText());
}

void TMDIChild::SpeedButton1Click()
{
    N5Click();
}

void TMDIChild::N5Click()
{
    if (ListBox1->isVisible()) {
        ListBox1->hide();
        Splitter1->hide();
    } else {
        Splitter1->show();
        ListBox1->show();
    }
}

void TMDIChild::saveBookmarks()
{
    const QString file = bookmarkFileName();
    // A bookmark file that is there but may not be read holds bookmarks this window
    // never showed: writing its list over it would lose them.
    if (QFileInfo::exists(file) && ::access(QFile::encodeName(file).constData(), R_OK) != 0)
        throw createFailure(file);
    m_bookmarks.save(file);
}

void TMDIChild::N4Click()
{
    m_bookmarks.addReplacing(codepage::encode(ComboBox1->currentText()));
    saveBookmarks();
}

void TMDIChild::N6Click()
{
    // The selection, not the current row: the list makes row 0 current on focus.
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        m_bookmarks.remove(selected.first().row());
}

void TMDIChild::N7Click()
{
    m_bookmarks.clear();
    saveBookmarks();
}

void TMDIChild::ListBox1MouseUp(Qt::MouseButton button, const QPoint &position)
{
    if (button != Qt::LeftButton)
        return;
    const QModelIndex index = ListBox1->indexAt(position);
    if (!index.isValid())
        return;
    ignoreFailures([this, row = index.row()] {
        WebBrowser1->Navigate(codepage::decode(m_bookmarks.get(row)));
    })();
}

void TMDIChild::WebBrowser1BeforeNavigate2(const QString &url)
{
    m_history.addReplacing(codepage::encode(url));
    ComboBox1->setEditText(url);
    setStatusText(url);
    setWindowTitle(QLatin1String("Kelvane '") + url + QLatin1Char('\''));
}

void TMDIChild::WebBrowser1DownloadBegin()
{
    setStatusText(QStringLiteral("Идет загрузка страницы..."));
}

void TMDIChild::WebBrowser1DownloadComplete()
{
    setStatusText(QStringLiteral("Загруженно: ") + ComboBox1->currentText());
}
