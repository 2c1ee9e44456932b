#pragma once

#include "core/bookmarkfile.h"
#include "core/linelist.h"
#include "ui/browserengine.h"

class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class TMDIChild;
class TSplitter;
class TWebBrowser;

namespace kelvane {
class AddressBox;
class BookmarkPanel;
class DownloadsWindow;
class DrawingHold;
class FindBar;
class PageDownloads;
class PagePrinter;
class PageQuestions;
class PageZoom;
class WindowKeys;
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
    // What the status bar says: what it shows, or, while the pointer is on a link, what it
    // shows again once the pointer has left.
    QString statusText() const;
    void setStatusText(const QString &text) override;

    void FormActivate() override;
    void navigate(const QString &address) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void createToolBar();
    void createPageMenu();
    void createPanel(QWidget *middle);
    // The parts that answer what the page asks, made once the page is.
    void attachToPage();
    void connectBrowser();
    void createKeys();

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

    void WebBrowser1BeforeNavigate2(const QString &url, bool topFrame, bool byUser);
    void WebBrowser1DocumentShown(const QString &url);
    void WebBrowser1NavigateComplete2(const QString &url);
    // The page the user asked for is shown: the page's allowance of frames starts anew.
    void renewFrames();
    // The address box and the caption name url, the page's address from now on.
    void nameThePage(const QString &url);
    // The caption names the page shown at url, and so does the box unless the user has
    // typed into it since the window last put an address there.
    void nameTheShownPage(const QString &url);
    void showNavigationStatus(const QString &text);
    // The status of a navigation start, shown as the window is next drawn.
    void showStartStatus(const QString &text);
    void statusPaceEnded();
    void WebBrowser1DownloadBegin();
    void WebBrowser1DownloadComplete();
    void WebBrowser1LinkHovered(const QString &url);
    // The user sends the page elsewhere.
    void userNavigates();

    kelvane::PageContext m_context;
    kelvane::LineList m_history { kelvane::LineList::Order::Unsorted };
    kelvane::BookmarkFile m_bookmarks;
    bool m_firstActivation = true;
    // What the window last put into the address box, and what its caption names.
    QString m_started;
    QString m_named;
    // The status text, and the link under the pointer that the status bar shows over it.
    QString m_status;
    QString m_link;
    // The panel takes a navigation start's text at most this often (ms): each new text has
    // the whole frame drawn again, and a page may start hundreds of navigations a second.
    static constexpr int statusInterval = 250;
    // Paces the panel's texts of navigation starts; m_statusDue while one waits for it.
    QTimer *m_statusPaced = nullptr;
    bool m_statusDue = false;
    // How many more frame addresses the page may add to the history by itself, and
    // whether that is renewed as the page the user has asked for is shown.
    int m_framesLeft = 0;
    bool m_renewFrames = false;
    // A closed window is deleted once the engine no longer waits on its questions.
    bool m_deleteWhenIdle = false;
    bool m_fullScreen = false;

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
    kelvane::PageDownloads *m_downloads = nullptr;
    kelvane::DrawingHold *m_drawing = nullptr;
    kelvane::WindowKeys *m_keys = nullptr;
};
