#pragma once

#include "linelist.h"

#include <QClipboard>
#include <QMdiSubWindow>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class TForm2;
class TMDIChild;
class TSplitter;
class TWebBrowser;

// What a page window is handed by the frame that makes it.
struct PageContext
{
    const kelvane::LineList *settings = nullptr;
    // Runs the shared open dialog; the chosen name, or nothing when cancelled.
    std::function<std::optional<QString>()> openDialog;
    // Makes a new page window for a link or script that asks for one.
    std::function<TMDIChild *()> newPageWindow;
    TForm2 *textWindow = nullptr;
};

// One browsing window inside the frame.
class TMDIChild : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit TMDIChild(const PageContext &context, QWidget *parent = nullptr);
    ~TMDIChild() override;

    // The bookmark file beside the program, worked out afresh at every use.
    static QString bookmarkFileName();

    TWebBrowser *browser() const { return WebBrowser1; }
    const kelvane::LineList &history() const { return m_history; }
    const kelvane::LineList &bookmarks() const { return m_bookmarks; }
    QString statusText() const;
    void setStatusText(const QString &text);

    // Runs when the keyboard focus comes to this window from another window of the program.
    void FormActivate();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void createToolBar();
    void createPageMenu();
    void createPanel(QWidget *middle);
    void completeAddress(const QString &text);
    void pasteAddress(QClipboard::Mode mode);

    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void ComboBox1KeyDown();
    void N1Click();
    void N2Click();
    void saveBookmarks();
    void N4Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N9Click();
    void N10Click();
    void SpeedButton1Click();
    void ListBox1MouseUp(Qt::MouseButton button, const QPoint &position);

    void WebBrowser1BeforeNavigate2(const QString &url);
    void WebBrowser1DownloadBegin();
    void WebBrowser1DownloadComplete();

    PageContext m_context;
    kelvane::LineList m_history { kelvane::LineList::Order::Unsorted };
    kelvane::LineList m_bookmarks { kelvane::LineList::Order::Sorted };
    bool m_firstActivation = true;
    bool m_typed = false; // the last key into the address box typed a character

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton9 = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *ToolButton3 = nullptr;
    QToolButton *ToolButton4 = nullptr;
    QToolButton *ToolButton5 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QListView *ListBox1 = nullptr;
    TSplitter *Splitter1 = nullptr;
    TWebBrowser *WebBrowser1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_statusPanel = nullptr;
};
