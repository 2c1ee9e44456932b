#pragma once

#include "core/bookmarkfile.h"
#include "core/downloadgate.h"
#include "core/linelist.h"
#include "ui/browserengine.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <optional>

class QKeySequence;
class QLabel;
class QMenu;
class QShortcut;
class QStatusBar;
class QToolBar;
class QTimer;
class QToolButton;
class QWebEngineDownloadRequest;
class TMDIChild;
class TSplitter;
class TWebBrowser;

namespace kelvane {
class AddressBox;
class BookmarkPanel;
class DownloadsWindow;
class FindBar;
class PagePrinter;
class PageQuestions;
class PageZoom;
} // namespace kelvane

// One browsing window inside the frame.
class TMDIChild : public kelvane::PageWindow
{
    Q_OBJECT

public:
    explicit TMDIChild(const kelvane::PageContext &context, QWidget *parent = nullptr);
    ~TMDIChild() override;

    TWebBrowser *browser() const { return WebBrowser1; }
    // What the page asks its user is asked here, inside this window.
    kelvane::PageQuestions *questions() const { return m_questions; }
    kelvane::FindBar *findBar() const { return m_findBar; }
    void setFullScreenPage(bool on) override;
    TMDIChild *self() override { return this; }
    const kelvane::LineList &history() const { return m_history; }
    const kelvane::LineList &bookmarks() const { return m_bookmarks.list(); }
    QString statusText() const;
    void setStatusText(const QString &text) override;

    void FormActivate() override;
    void navigate(const QString &address) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void createToolBar();
    void createPageMenu();
    void createPanel(QWidget *middle);
    void createKeys();
    QShortcut *addKeys(QWidget *owner, const QList<QKeySequence> &keys,
                       const std::function<void()> &handler);
    void selectAddress();
    void escapePressed();
    // Escape acts only while it has something to do, and leaves the key alone otherwise.
    bool loading() const;
    void updateEscape();

    void ToolButton1Click(); // "Назад"
    void ToolButton2Click(); // "Вперед"
    void ToolButton3Click(); // "Стоп"
    void ToolButton4Click(); // "Обновить"
    void ToolButton5Click(); // "Домой"
    void ComboBox1KeyDown(); // Enter in the address box
    void N2Click(); // "&Открыть с диска"
    void N10Click(); // "&Сохранить на диск"
    void N1Click(); // "Показать как &текст"
    // The file whose text the two text commands take: the address box's.
    QString pageFileName() const;
    void N5Click(); // "&Показать закладки"
    void N4Click(); // "&Добавить закладку"
    void N6Click(); // "&Удалить закладку"
    void N7Click(); // "Удалить &все"
    void N9Click(); // "&Чистая страница"
    void SpeedButton1Click(); // "З"
    void ListBox1MouseUp(Qt::MouseButton button, const QPoint &position);

    void WebBrowser1BeforeNavigate2(const QString &url, bool topFrame);
    void WebBrowser1NavigateComplete2(const QString &url);
    // The address box and the caption name url, the page's address from now on.
    void nameThePage(const QString &url);
    // Once a page is shown, every repaint of the frame recomposes all of it: the changes
    // a navigation makes to this window are drawn together, with the frame's next repaint
    // or a tenth of a second later at most, while what they hold is there at once for
    // whoever reads it.
    void holdDrawing(QWidget *widget);
    void showNavigationStatus(const QString &text);
    void drawSoon();
    void drawHeld();
    void WebBrowser1DownloadBegin();
    void WebBrowser1DownloadComplete();
    void downloadRequested(QWebEngineDownloadRequest *download);
    bool mayDownloadSeveral();
    // The user sends the page elsewhere: its next download is a first one again.
    void userNavigates() { m_downloadGate.reset(); }

    kelvane::PageContext m_context;
    kelvane::LineList m_history { kelvane::LineList::Order::Unsorted };
    kelvane::BookmarkFile m_bookmarks;
    bool m_firstActivation = true;
    // What the last navigation of the page put into the address box and the caption.
    QString m_started;
    // A closed window is deleted once the engine no longer waits on its questions.
    bool m_deleteWhenIdle = false;
    kelvane::DownloadGate m_downloadGate;
    QElapsedTimer m_clock;
    bool m_fullScreen = false;
    QList<QShortcut *> m_escape;
    QList<QWidget *> m_held;
    bool m_holdingCaption = false;
    bool m_captionHeld = false;
    QTimer *m_drawTimer = nullptr;
    QPointer<QWidget> m_drawnWith;
    QObject *m_repaintWatch = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton9 = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *ToolButton3 = nullptr;
    QToolButton *ToolButton4 = nullptr;
    QToolButton *ToolButton5 = nullptr;
    kelvane::AddressBox *ComboBox1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    kelvane::BookmarkPanel *ListBox1 = nullptr;
    TSplitter *Splitter1 = nullptr;
    TWebBrowser *WebBrowser1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_statusPanel = nullptr;
    kelvane::PageQuestions *m_questions = nullptr;
    kelvane::FindBar *m_findBar = nullptr;
    kelvane::PagePrinter *m_printer = nullptr;
    kelvane::PageZoom *m_zoom = nullptr;
};
