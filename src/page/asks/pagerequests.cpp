#include "page/asks/pagerequests.h"

#include "browser/certificatetext.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "core/schemehandler.h"
#include "page/asks/pagequestions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QLayout>
#include <QMdiSubWindow>
#include <QStringList>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineView>

#include <memory>

namespace kelvane {
namespace {

const QString closeButton = QStringLiteral("Закрыть");

// Program-wide answers to permission questions, until the program ends.
using PermissionKey = QPair<QString, int>;
QHash<PermissionKey, bool> &rememberedPermissions()
{
    static QHash<PermissionKey, bool> answers;
    return answers;
}

PermissionKey permissionKey(const QUrl &origin, QWebEnginePage::Feature feature)
{
    return { siteOf(origin).toString(QUrl::FullyEncoded), int(feature) };
}

QString siteText(const QUrl &origin)
{
    return siteOf(origin).toDisplayString();
}

QString featureText(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Geolocation:
        return QStringLiteral("знать, где вы находитесь");
    case QWebEnginePage::Notifications:
        return QStringLiteral("показывать уведомления");
    case QWebEnginePage::MediaAudioCapture:
        return QStringLiteral("пользоваться микрофоном");
    case QWebEnginePage::MediaVideoCapture:
        return QStringLiteral("пользоваться камерой");
    case QWebEnginePage::MediaAudioVideoCapture:
        return QStringLiteral("пользоваться камерой и микрофоном");
    case QWebEnginePage::DesktopVideoCapture:
        return QStringLiteral("видеть всё, что показывает ваш экран");
    case QWebEnginePage::DesktopAudioVideoCapture:
        return QStringLiteral("видеть всё, что показывает ваш экран, и слышать звук компьютера");
    case QWebEnginePage::MouseLock:
        return QStringLiteral("спрятать указатель мыши и забрать его себе");
    }
    return QStringLiteral("получить доступ, которого нет у обычной страницы");
}

// The page windows alive, so that an answer reaches a question about the same site
// still open in another one.
QList<PageRequests *> &everyWindow()
{
    static QList<PageRequests *> windows;
    return windows;
}

} // namespace

// The page's view, full screen in a window of its own, back in its place once it goes.
class PageRequests::FullScreen : public QWidget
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
        showFullScreen();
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
    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_home;
    int m_place = -1;
};

PageRequests::PageRequests(TWebBrowser *browser, PageQuestions *questions, QObject *parent)
    : QObject(parent), m_browser(browser), m_page(browser->page()), m_questions(questions)
{
    everyWindow().append(this);
    WebPage *page = browser->page();
    // Both come from inside the engine's call: the panels wait until it has returned.
    connect(page, &WebPage::popupBlocked, this, &PageRequests::popupBlocked, Qt::QueuedConnection);
    connect(page, &WebPage::otherProgramRequested, this, &PageRequests::otherProgramRequested,
            Qt::QueuedConnection);
    // The engine refuses what is not deferred before these return.
    connect(page, &QWebEnginePage::certificateError, this, &PageRequests::certificateError);
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &PageRequests::permissionRequested);
    connect(page, &QWebEnginePage::featurePermissionRequestCanceled, this,
            &PageRequests::permissionCanceled);
    connect(page, &QWebEnginePage::fullScreenRequested, this, &PageRequests::fullScreenRequested);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &PageRequests::renderProcessTerminated);
    connect(page, &QWebEnginePage::navigationRequested, this,
            [this](QWebEngineNavigationRequest &request) {
                if (request.isMainFrame())
                    mainFrameNavigates(request.url());
            });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            // The page is coming back: the news of its crash is old.
            if (m_crashNotice && m_questions)
                m_questions->cancel(m_crashNotice);
            return;
        }
        // A load stopped or replaced while its certificate was in question: the
        // engine has forgotten the question.
        for (auto it = m_certificateQuestions.cbegin(); it != m_certificateQuestions.cend(); ++it) {
            if (it.value() == info.url() && m_questions) {
                m_questions->cancel(it.key());
                break;
            }
        }
    });
}

PageRequests::~PageRequests()
{
    everyWindow().removeOne(this);
    delete m_fullScreen;
}

void PageRequests::notice(const QString &title, const QString &site, const QString &text)
{
    if (!m_questions)
        return;
    Question question;
    question.kind = QStringLiteral("notice");
    question.title = title;
    question.site = site;
    question.text = text;
    question.buttons = { closeButton };
    m_questions->offer(question, [](const Answer &) {});
}

void PageRequests::popupBlocked(const QUrl &url)
{
    if (!m_questions)
        return;
    ++m_popups;
    const QString text =
        QStringLiteral("Страница пыталась открыть новое окно без вашего щелчка. Окно не открыто.");
    if (m_popupNotice
        && m_questions->setText(m_popupNotice,
                                QStringLiteral("Страница пыталась открыть новые окна без вашего "
                                               "щелчка: %1. Ни одно не открыто.")
                                    .arg(m_popups)))
        return;
    // A script may ask for no address, or for one the engine will not give it.
    const bool openable = m_openWindow && !url.isEmpty() && url.scheme() != QLatin1String("about");
    Question question;
    question.kind = QStringLiteral("popup");
    question.title = QStringLiteral("Всплывающее окно не открыто");
    question.site = url.isEmpty() ? QStringLiteral("about:blank") : addressFromUrl(url);
    question.text = text;
    // What Enter chooses opens nothing: a page cannot have its window opened by a key
    // the user meant for it.
    question.buttons = openable ? QStringList { closeButton, QStringLiteral("Открыть") }
                                : QStringList { closeButton };
    question.cancel = 0;
    QPointer<PageRequests> self(this);
    m_popupNotice = m_questions->offer(question, [self, openable, url](const Answer &answer) {
        if (!self)
            return;
        self->m_popupNotice = 0;
        self->m_popups = 0;
        if (openable && !answer.closed && answer.button == 1 && self->m_openWindow)
            self->m_openWindow(url);
    });
}

void PageRequests::otherProgramRequested(const QUrl &url)
{
    // One question at a time: a page gets no pile of them from a burst of clicks.
    if (!m_questions || m_otherProgramQuestion)
        return;
    const QString scheme = url.scheme().toLower();
    const QString program = schemeHandlerName(scheme);
    Question question;
    question.kind = QStringLiteral("other program");
    question.title = QStringLiteral("Открыть ссылку в другой программе?");
    question.site = m_page ? addressFromUrl(m_page->url()) : QString();
    question.text = QStringLiteral("Ссылка %1: будет передана %2:\n%3")
                        .arg(scheme,
                             program.isEmpty() ? QStringLiteral("другой программе")
                                               : QStringLiteral("программе «%1»").arg(program),
                             url.toDisplayString());
    question.buttons = { QStringLiteral("Отмена"), QStringLiteral("Открыть") };
    question.cancel = 0;
    QPointer<PageRequests> self(this);
    m_otherProgramQuestion = m_questions->offer(question, [self, url](const Answer &answer) {
        if (!self)
            return;
        self->m_otherProgramQuestion = 0;
        if (answer.closed || answer.button != 1)
            return;
        if (!QDesktopServices::openUrl(url))
            self->notice(QStringLiteral("Ссылка не открыта"), url.toDisplayString(),
                         QStringLiteral("Ни одна программа не взялась открыть эту ссылку."));
    });
}

void PageRequests::certificateError(const QWebEngineCertificateError &error)
{
    if (!m_questions)
        return;
    const QUrl url = error.url();
    const bool overridable = error.isOverridable();
    QWebEngineCertificateError pending(error);
    if (overridable)
        pending.defer();
    Question question;
    question.kind = QStringLiteral("certificate");
    question.title = QStringLiteral("Соединение с сайтом небезопасно");
    question.site = addressFromUrl(url);
    question.text = certificateText(error.type(), error.certificateChain(), url,
                                    QDateTime::currentDateTimeUtc(), overridable);
    question.buttons = { QStringLiteral("Назад") };
    if (overridable)
        question.buttons << QStringLiteral("Всё равно открыть (небезопасно)");
    question.cancel = 0;
    QPointer<PageRequests> self(this);
    QPointer<WebPage> page(m_page);
    auto id = std::make_shared<int>(0);
    *id =
        m_questions->offer(question, [self, page, pending, url, id](const Answer &answer) mutable {
            if (self)
                self->m_certificateQuestions.remove(*id);
            if (!page)
                return;
            const bool mainFrame = self && url == self->m_mainFrameUrl;
            if (!pending.isOverridable()) {
                // Refused already, the load has left the engine's error page: back before it.
                if (!answer.closed && mainFrame && page->history()->canGoBack())
                    page->triggerAction(QWebEnginePage::Back);
                return;
            }
            // This error of this load only; the engine itself then lets the same certificate
            // of the same host pass for the rest of the run.
            if (!answer.closed && answer.button == 1) {
                pending.acceptCertificate();
                return;
            }
            // "Назад" stays on the page that was shown: stopped, the load leaves no error
            // page behind, as a refusal alone would.
            if (!answer.closed && mainFrame)
                page->triggerAction(QWebEnginePage::Stop);
            pending.rejectCertificate();
        });
    if (overridable)
        m_certificateQuestions.insert(*id, url);
}

void PageRequests::permissionRequested(const QUrl &origin, QWebEnginePage::Feature feature)
{
    if (!m_page)
        return;
    const auto remembered = rememberedPermissions().constFind(permissionKey(origin, feature));
    if (remembered != rememberedPermissions().cend()) {
        m_page->setFeaturePermission(origin, feature,
                                     *remembered ? QWebEnginePage::PermissionGrantedByUser
                                                 : QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    // The same question again while it is open is answered with it.
    for (Permission &open : m_permissions) {
        if (permissionKey(open.origin, open.feature) == permissionKey(origin, feature)) {
            ++open.waiting;
            return;
        }
    }
    if (!m_questions) {
        m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    Question question;
    question.kind = QStringLiteral("permission");
    question.title = QStringLiteral("Разрешение для сайта");
    question.site = siteText(origin);
    question.text = QStringLiteral("Этот сайт просит разрешения %1.\nОтвет будет действовать "
                                   "для этого сайта до конца работы Kelvane.")
                        .arg(featureText(feature));
    // Enter refuses: a key meant for the page grants nothing.
    question.buttons = { QStringLiteral("Запретить"), QStringLiteral("Разрешить") };
    question.cancel = 0;
    QPointer<PageRequests> self(this);
    const int id = m_questions->offer(question, [self, origin, feature](const Answer &answer) {
        if (!self)
            return;
        if (answer.closed) {
            // The window went: no to what it asked, and nothing remembered.
            self->answerPermission(origin, feature, false);
            return;
        }
        const bool allowed = answer.button == 1;
        rememberedPermissions().insert(permissionKey(origin, feature), allowed);
        const QList<PageRequests *> windows = everyWindow();
        for (PageRequests *window : windows)
            window->answerPermission(origin, feature, allowed);
    });
    m_permissions.append({ origin, feature, id, 1 });
}

void PageRequests::answerPermission(const QUrl &origin, QWebEnginePage::Feature feature,
                                    bool allowed)
{
    for (qsizetype i = 0; i < m_permissions.size(); ++i) {
        const Permission open = m_permissions[i];
        if (permissionKey(open.origin, open.feature) != permissionKey(origin, feature))
            continue;
        m_permissions.removeAt(i);
        if (m_page) {
            for (int n = 0; n < open.waiting; ++n)
                m_page->setFeaturePermission(open.origin, open.feature,
                                             allowed ? QWebEnginePage::PermissionGrantedByUser
                                                     : QWebEnginePage::PermissionDeniedByUser);
        }
        // Answered elsewhere: its own question goes too, with nothing more to do.
        if (m_questions)
            m_questions->cancel(open.question);
        return;
    }
}

void PageRequests::permissionCanceled(const QUrl &origin, QWebEnginePage::Feature feature)
{
    for (qsizetype i = 0; i < m_permissions.size(); ++i) {
        if (permissionKey(m_permissions[i].origin, m_permissions[i].feature)
            != permissionKey(origin, feature))
            continue;
        const int question = m_permissions.takeAt(i).question;
        if (m_questions)
            m_questions->cancel(question);
        return;
    }
}

void PageRequests::fullScreenRequested(QWebEngineFullScreenRequest request)
{
    if (!m_browser) {
        request.reject();
        return;
    }
    if (!request.toggleOn()) {
        request.accept();
        leaveFullScreen();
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
    m_fullScreen->closing = [this] { leaveFullScreen(); };
}

void PageRequests::leaveFullScreen()
{
    if (!m_fullScreen)
        return;
    FullScreen *fullScreen = m_fullScreen;
    m_fullScreen = nullptr;
    fullScreen->putBack();
    fullScreen->deleteLater();
}

void PageRequests::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                           int exitCode)
{
    if (status == QWebEnginePage::NormalTerminationStatus || !m_questions)
        return;
    if (m_fullScreen)
        leaveFullScreen();
    QString reason;
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        reason = QStringLiteral("Процесс, показывавший страницу, аварийно завершился (сбой).");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        reason = QStringLiteral("Процесс, показывавший страницу, был остановлен извне — "
                                "например, системой, когда не хватило памяти.");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        reason = QStringLiteral("Процесс, показывавший страницу, завершился с ошибкой (код %1).")
                     .arg(exitCode);
        break;
    default:
        // What the engine cannot name is, among others, running out of memory.
        reason = QStringLiteral("Процесс, показывавший страницу, завершился — возможно, ему не "
                                "хватило памяти.");
        break;
    }
    const QString text = reason + QStringLiteral("\n«Обновить» загрузит страницу снова.");
    if (m_crashNotice && m_questions->setText(m_crashNotice, text))
        return;
    Question question;
    question.kind = QStringLiteral("crash");
    question.title = QStringLiteral("Страница завершилась с ошибкой");
    question.site = m_page ? addressFromUrl(m_page->url()) : QString();
    question.text = text;
    question.buttons = { QStringLiteral("Обновить"), closeButton };
    QPointer<PageRequests> self(this);
    m_crashNotice = m_questions->offer(question, [self](const Answer &answer) {
        if (!self)
            return;
        self->m_crashNotice = 0;
        if (!answer.closed && answer.button == 0 && self->m_browser)
            self->m_browser->Refresh();
    });
}

void PageRequests::mainFrameNavigates(const QUrl &url)
{
    m_mainFrameUrl = url;
    // The page sets out elsewhere: the engine forgets the certificate it waited on.
    const QList<int> open = m_certificateQuestions.keys();
    for (int id : open) {
        if (m_questions)
            m_questions->cancel(id);
    }
}

} // namespace kelvane
