// The page window's handlers, for its commands, its keys and the browser's notifications,
// and the navigation bookkeeping they share; pagewindow.cpp lays the window out and wires it.

#include "page/window/pagewindow.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "core/codepage.h"
#include "page/asks/pagequestions.h"
#include "page/controls/addressbox.h"
#include "page/controls/bookmarkpanel.h"
#include "page/controls/splitter.h"
#include "page/files/pagedownloads.h"
#include "page/files/pageprinter.h"
#include "page/window/drawinghold.h"
#include "page/window/windowkeys.h"
#include "ui/handlers.h"

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <utility>

using namespace kelvane;

namespace {

// The frame addresses a page may add to the history by itself between two navigations of
// the user's: as many entries as Chromium and Firefox keep of a tab's whole session
// history. The frames of an ordinary page fit; a page that makes frames without end adds
// no more, and its own navigations still enter as the user's do.
constexpr int framesPerNavigation = 50;

QString captionOf(const QString &url)
{
    return QLatin1String("Kelvane '") + shownAddress(url) + QLatin1Char('\'');
}

} // namespace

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
    m_framesLeft = framesPerNavigation;
    m_bookmarks.reload();
}

void TMDIChild::FormActivate()
{
    m_bookmarks.reload();
    // The current row goes with the selection, as a reload that read the file takes it:
    // the keys then start from the top.
    ListBox1->selectionModel()->clear();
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
    // Every question is answered "cancel", now and from now on. The window leaves the
    // frame at once (the area lets go of a window that deletes itself on closing); while
    // the engine still waits inside a call on it, it is deleted only once that call has
    // returned: a deletion posted from here, inside that wait's event loop, would be
    // carried out by that very loop, under the engine's call.
    m_questions->dismiss();
    FormClose();
    QMdiSubWindow::closeEvent(event);
    if (m_questions->waiting() > 0) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_deleteWhenIdle = true;
    }
}

QString TMDIChild::statusText() const
{
    return m_status;
}

void TMDIChild::setStatusText(const QString &text)
{
    m_status = text;
    m_statusDue = false;
    m_drawing->dropText();
    if (m_link.isEmpty())
        m_statusPanel->setText(text);
}

void TMDIChild::showNavigationStatus(const QString &text)
{
    // The bar, not the panel: the bar repaints itself as the panel's text asks for room.
    if (m_link.isEmpty() && text != m_statusPanel->text())
        m_drawing->hold(StatusBar1);
    setStatusText(text);
}

void TMDIChild::showStartStatus(const QString &text)
{
    // The panel takes the latest one at most every statusInterval, as the window is next
    // drawn; the status text itself is the latest at once.
    m_status = text;
    if (!m_link.isEmpty())
        return;
    if (m_statusPaced->isActive()) {
        m_statusDue = true;
        return;
    }
    m_statusPaced->start();
    m_drawing->hold(StatusBar1);
    m_drawing->holdText(m_statusPanel, text);
}

void TMDIChild::statusPaceEnded()
{
    if (std::exchange(m_statusDue, false) && m_link.isEmpty())
        showStartStatus(m_status);
}

void TMDIChild::userNavigates()
{
    // Its next download is a first one again, and what it loads is the user's.
    if (m_downloads)
        m_downloads->userNavigates();
}

void TMDIChild::navigate(const QString &address)
{
    WebBrowser1->Navigate(address);
    userNavigates();
}

void TMDIChild::ToolButton1Click()
{
    WebBrowser1->GoBack();
    userNavigates();
}

void TMDIChild::ToolButton2Click()
{
    WebBrowser1->GoForward();
    userNavigates();
}

void TMDIChild::ToolButton3Click()
{
    if (m_printer && m_printer->printing())
        return;
    WebBrowser1->Stop();
    if (m_downloads)
        m_downloads->userStops();
}

void TMDIChild::ToolButton4Click()
{
    WebBrowser1->Refresh();
    if (m_downloads)
        m_downloads->userReloads();
}

void TMDIChild::ToolButton5Click()
{
    // Read at every press; a missing key navigates to the empty address.
    const QByteArray home =
        m_context.settings ? m_context.settings->valueOf("homepage") : QByteArray();
    WebBrowser1->Navigate(codepage::decode(home));
    userNavigates();
}

void TMDIChild::ComboBox1KeyDown()
{
    const QString text = ComboBox1->currentText();
    if (text.isEmpty())
        return;
    // The box's own answer to the key is drawn with the navigation it starts.
    m_drawing->hold(ComboBox1);
    WebBrowser1->Navigate(text);
    userNavigates();
}

void TMDIChild::N2Click()
{
    if (!m_context.openDialog)
        return;
    if (const auto name = m_context.openDialog()) {
        WebBrowser1->Navigate(*name);
        userNavigates();
    }
}

void TMDIChild::N9Click()
{
    WebBrowser1->Navigate(QStringLiteral("about:blank"));
    userNavigates();
}

void TMDIChild::N1Click()
{
    if (m_context.showAsText)
        m_context.showAsText(pageFileName());
}

void TMDIChild::N10Click()
{
    if (m_context.saveAsText)
        m_context.saveAsText(pageFileName());
}

QString TMDIChild::pageFileName() const
{
    // A local page with a query or fragment is named by its file:// address; its text
    // is that of its file.
    const QString text = ComboBox1->currentText();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return text;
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

void TMDIChild::N4Click()
{
    m_bookmarks.add(codepage::encode(withoutUserInfo(ComboBox1->currentText())));
}

void TMDIChild::N6Click()
{
    m_bookmarks.remove(ListBox1->selectedRow());
    // The list moves its choice to the next entry as the chosen one goes; a removal
    // leaves none chosen, so a second press removes nothing the user did not pick.
    ListBox1->clearSelection();
}

void TMDIChild::N7Click()
{
    m_bookmarks.clear();
}

void TMDIChild::ListBox1MouseUp(Qt::MouseButton button, const QPoint &position)
{
    if (button != Qt::LeftButton)
        return;
    const QModelIndex index = ListBox1->indexAt(position);
    if (!index.isValid())
        return;
    ignoreFailures([this, row = index.row()] {
        WebBrowser1->Navigate(codepage::decode(m_bookmarks.list().get(row)));
        userNavigates();
    })();
}

void TMDIChild::WebBrowser1BeforeNavigate2(const QString &url, bool topFrame, bool byUser)
{
    // The allowance is renewed as the user's navigation shows its page: the frames the old
    // page makes meanwhile still count against the old one.
    if (topFrame && byUser)
        m_renewFrames = true;
    const QByteArray line = codepage::encode(url);
    // A frame the page makes by itself adds its address only while its allowance lasts.
    const bool grows = !topFrame && !byUser && m_history.find(line) < 0;
    if (!grows || m_framesLeft > 0) {
        if (grows)
            --m_framesLeft;
        m_history.addReplacing(line);
    }
    showStartStatus(shownAddress(url));
    // A frame of the page may not put its address over the page's own, and a page may
    // not put an address over the one it shows before a document from there has come.
    if (topFrame && byUser)
        nameThePage(url);
}

void TMDIChild::nameThePage(const QString &url)
{
    m_started = url;
    m_named = url;
    // Even the same text is set anew, with the cursor at its end, and repaints.
    m_drawing->hold(ComboBox1);
    ComboBox1->setEditText(url);
    m_drawing->setCaption(captionOf(url));
}

void TMDIChild::nameTheShownPage(const QString &url)
{
    if (url == m_named)
        return;
    if (ComboBox1->currentText() == m_started) {
        nameThePage(url);
        return;
    }
    m_named = url;
    m_drawing->setCaption(captionOf(url));
}

void TMDIChild::renewFrames()
{
    if (std::exchange(m_renewFrames, false))
        m_framesLeft = framesPerNavigation;
}

void TMDIChild::WebBrowser1DocumentShown(const QString &url)
{
    renewFrames();
    nameTheShownPage(url);
}

void TMDIChild::WebBrowser1NavigateComplete2(const QString &url)
{
    renewFrames();
    // The window names the page it shows: the one still there when the navigation
    // showed nothing new, the last one after a redirect; a window that shows no page yet
    // keeps its name.
    if (!url.isEmpty())
        nameTheShownPage(url);
}

void TMDIChild::WebBrowser1DownloadBegin()
{
    showNavigationStatus(QStringLiteral("Идет загрузка страницы..."));
}

void TMDIChild::WebBrowser1DownloadComplete()
{
    showNavigationStatus(QStringLiteral("Загруженно: ")
                         + shownAddress(withoutUserInfo(ComboBox1->currentText())));
}

void TMDIChild::WebBrowser1LinkHovered(const QString &url)
{
    // Shown as the address box would show it, over the status text until the pointer
    // leaves the link; the status text meanwhile goes on as ever, and is shown again then.
    m_link = url.isEmpty() ? QString() : shownAddress(withoutUserInfo(url));
    if (!m_link.isEmpty()) {
        m_statusDue = false;
        m_drawing->dropText();
    }
    m_drawing->hold(StatusBar1);
    m_statusPanel->setText(m_link.isEmpty() ? m_status : m_link);
}
