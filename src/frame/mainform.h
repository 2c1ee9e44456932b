#pragma once

#include "core/linelist.h"
#include "ui/browserengine.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QAction;
class QFileDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TAboutBox;
class TForm2;
class TMDIChild;

namespace kelvane {
class ActivationTracker;
class EngineLoader;
struct PageContext;
} // namespace kelvane

// The frame: the page windows' container, the program-wide commands, the
// settings and the open dialog that the other windows share.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    void setAboutBox(TAboutBox *box) { m_aboutBox = box; }
    void setTextWindow(TForm2 *window) { m_textWindow = window; }
    // Makes the windows the user cannot see yet (the about box, the text window): run
    // once the frame has painted, or before, when one of them is asked for.
    void setLateWindows(std::function<void()> make) { m_lateWindows = std::move(make); }
    void makeLateWindows();
    // The browser engine's downloads window once a download has made it; else null.
    kelvane::DownloadsWindow *downloadsWindow() const;

    const kelvane::LineList &settings() const { return m_settings; }
    QMdiArea *clientArea() const { return m_clientArea; }
    int pageWindowCount() const;

    // The shared open dialog: runs it and says whether the user confirmed.
    bool executeOpenDialog();
    QString openDialogFileName() const { return m_openFileName; }
    QFileDialog *openDialog();
    // The same, as the other windows are handed it: the chosen name, or nothing.
    std::optional<QString> runOpenDialog();

    // Makes a page window titled title, and opens title in it when it names a file.
    TMDIChild *CreatePageWindow(const QString &title);
    // A page window numbered after those there are, as "&Создать окно" makes it.
    TMDIChild *newPageWindow();
    QList<TMDIChild *> pageWindows() const;

    // F11: the frame full screen around one page window, alone with its page and without
    // the menu bar; again (or Escape there), everything back as it was.
    void togglePageFullScreen(kelvane::PageWindow *page);
    bool isPageFullScreen() const { return m_beforeFullScreen.has_value(); }

    // Recomputes which commands can be invoked.
    void updateActions();

    // The long part of a hint "short|long"; a hint without "|" is both.
    static QString longHint(const QString &hint);

Q_SIGNALS:
    // The hint of the highlighted menu entry, sent whenever it changes.
    void hintChanged(const QString &hint);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createActions();
    void createMenus();
    void createOpenDialog();
    QAction *makeAction(const char *name, const QString &caption, const QString &hint,
                        void (TMainForm::*handler)());
    QMenu *makeMenu(const char *name, const QString &caption, const QString &hint);
    void setHint(const QString &hint);
    kelvane::PageContext pageContext();
    QList<QMdiSubWindow *> arrangedSubWindows(QRect *area) const;
    void tileSubWindows(Qt::Orientation orientation);
    void leavePageFullScreen();
    void afterFirstPaint();
    // The text window, made first if it is not yet.
    TForm2 *textWindow();
    // Once a web view is in it, the frame's window is drawn with the graphics card.
    void composeWithGraphicsCard();

    void FileNew1Execute(); // "&Создать окно"
    void FileOpen1Execute(); // "&Открыть с диска"
    void FileClose1Execute(); // "&Закрыть"
    void FileExit1Execute(); // "В&ыход из программы"
    void WindowCascade1Execute(); // "&Каскадом"
    void WindowTileHorizontal1Execute(); // "По &Горизонтали"
    void WindowTileVertical1Execute(); // "По &Вертикали"
    void WindowMinimizeAll1Execute(); // "&Свернуть все"
    void HelpAbout1Execute(); // "&О программе..."

    kelvane::LineList m_settings;
    QMdiArea *m_clientArea = nullptr;
    QFileDialog *m_openDialog = nullptr;
    QString m_openFileName;
    TAboutBox *m_aboutBox = nullptr;
    TForm2 *m_textWindow = nullptr;
    std::function<void()> m_lateWindows;
    bool m_painted = false;
    kelvane::EngineLoader *m_engine = nullptr;
    kelvane::ActivationTracker *m_activation = nullptr;
    QString m_lastHint;
    struct BeforeFullScreen
    {
        QPointer<kelvane::PageWindow> page;
        Qt::WindowStates frame;
        Qt::WindowStates window;
        QRect geometry;
        bool menuBar = true;
        QMetaObject::Connection closed;
    };
    std::optional<BeforeFullScreen> m_beforeFullScreen;

    QAction *FileNew1 = nullptr;
    QAction *FileOpen1 = nullptr;
    QAction *FileClose1 = nullptr;
    QAction *FileSave1 = nullptr;
    QAction *FileExit1 = nullptr;
    QAction *WindowCascade1 = nullptr;
    QAction *WindowTileHorizontal1 = nullptr;
    QAction *WindowTileVertical1 = nullptr;
    QAction *WindowMinimizeAll1 = nullptr;
    QAction *HelpAbout1 = nullptr;
};
