#include "page/asks/pagefullscreen.h"

#include "browser/webbrowser.h"
#include "browser/webpage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineView>

#include <functional>

namespace kelvane {
namespace {

// How long the way out is shown at each entry, as long as Chromium shows its own.
constexpr int hintMs = 4000;

} // namespace

// The page's view, full screen in a window of its own, back in its place once it goes.
class PageFullScreen::FullScreen : public QWidget
{
public:
    FullScreen(QWebEngineView *view, const QString &title)
        : m_view(view), m_home(view->parentWidget())
    {
        setObjectName(QStringLiteral("FullScreen"));
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (m_home && m_home->layout())
            m_place = m_home->layout()->indexOf(view);
        layout->addWidget(view);
        // Escape leaves, wherever the focus is: the page is told, and asks to leave.
        auto *leave = new QAction(this);
        leave->setShortcut(Qt::Key_Escape);
        leave->setShortcutContext(Qt::WindowShortcut);
        connect(leave, &QAction::triggered, this, [this] {
            if (m_view)
                m_view->triggerPageAction(QWebEnginePage::ExitFullScreen);
            else if (closing)
                closing();
        });
        addAction(leave);
        // A page full screen can draw an address bar and a window of its own: the way out
        // is shown over it at every entry, a label that takes neither a click nor the keys.
        m_hint =
            new QLabel(QStringLiteral("Нажмите Esc, чтобы выйти из полноэкранного режима"), this);
        m_hint->setObjectName(QStringLiteral("FullScreenHint"));
        m_hint->setFocusPolicy(Qt::NoFocus);
        m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(32, 32, 32, "
                                             "220); border-radius: 6px; padding: 10px 18px; }"));
        QFont font = m_hint->font();
        font.setPointSizeF(font.pointSizeF() * 1.25);
        m_hint->setFont(font);
        m_hint->adjustSize();
        QTimer::singleShot(hintMs, m_hint, &QWidget::hide);
        showFullScreen();
        placeHint();
        m_hint->raise();
        view->setFocus(Qt::OtherFocusReason);
    }

    ~FullScreen() override { putBack(); }

    void putBack()
    {
        hide();
        if (!m_view || !m_home)
            return;
        const bool focused = m_view->isAncestorOf(QApplication::focusWidget())
            || m_view == QApplication::focusWidget();
        if (auto *box = qobject_cast<QBoxLayout *>(m_home->layout()))
            box->insertWidget(qMax(0, m_place), m_view);
        else if (m_home->layout())
            m_home->layout()->addWidget(m_view);
        else
            m_view->setParent(m_home);
        m_view->show();
        if (focused)
            m_view->setFocus(Qt::OtherFocusReason);
        m_view = nullptr;
    }

    std::function<void()> closing;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeHint();
    }

    void closeEvent(QCloseEvent *event) override
    {
        // Closed by the desktop: the page leaves full screen too.
        event->ignore();
        if (m_view)
            m_view->triggerPageAction(QWebEnginePage::ExitFullScreen);
        if (closing)
            closing();
    }

private:
    // At the top, in the middle, where Chromium shows it.
    void placeHint() { m_hint->move((width() - m_hint->width()) / 2, height() / 20); }

    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_home;
    int m_place = -1;
    QLabel *m_hint = nullptr;
};

PageFullScreen::PageFullScreen(TWebBrowser *browser, QObject *parent)
    : QObject(parent), m_browser(browser)
{
    connect(browser->page(), &QWebEnginePage::fullScreenRequested, this,
            &PageFullScreen::fullScreenRequested);
}

PageFullScreen::~PageFullScreen()
{
    delete m_fullScreen;
}

void PageFullScreen::fullScreenRequested(QWebEngineFullScreenRequest request)
{
    if (!m_browser) {
        request.reject();
        return;
    }
    if (!request.toggleOn()) {
        request.accept();
        leave();
        return;
    }
    // The engine lets only a click ask for it.
    request.accept();
    if (m_fullScreen)
        return;
    // Named as the page window is, which is no window of its own inside the frame.
    QWidget *window = m_browser->parentWidget();
    while (window && !window->isWindow() && !qobject_cast<QMdiSubWindow *>(window))
        window = window->parentWidget();
    m_fullScreen = new FullScreen(m_browser->view(), window ? window->windowTitle() : QString());
    m_fullScreen->closing = [this] { leave(); };
}

void PageFullScreen::leave()
{
    if (!m_fullScreen)
        return;
    FullScreen *fullScreen = m_fullScreen;
    m_fullScreen = nullptr;
    fullScreen->putBack();
    fullScreen->deleteLater();
}

} // namespace kelvane
