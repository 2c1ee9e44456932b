/*
 * Turns the engine's permission requests into questions in the page's window and carries the
 * answers back. A request goes first to the shared memory, then to a question already open under
 * the same key, and only then becomes a new question. The user's answer isn't given to the engine
 * directly: it goes to the memory, whose signal brings it to answerPermission here and in the
 * other windows. Every path that ends a question takes its entry out of the list and tells the
 * memory it is closed before cancelling the panel.
 */
#include "page/asks/pagepermissions.h"

#include "browser/permissionmemory.h"
#include "browser/webpage.h"
#include "core/address.h"
#include "page/asks/pagequestions.h"

#include <optional>

namespace kelvane {
namespace {

QString siteText(const QUrl &origin)
{
    return shownSite(origin);
}

// Each phrase completes the sentence "Этот сайт просит разрешения %1" built in
// permissionRequested, so a new one must be an infinitive that fits there.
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
    // A feature none of the cases names still gets a question, in general words.
    return QStringLiteral("получить доступ, которого нет у обычной страницы");
}

} // namespace

PagePermissions::PagePermissions(WebPage *page, PageQuestions *questions, PermissionMemory *memory,
                                 QObject *parent)
    : QObject(parent), m_page(page), m_questions(questions), m_memory(memory)
{
    // A request is answered at once from the memory, or once the user has.
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &PagePermissions::permissionRequested);
    connect(page, &QWebEnginePage::featurePermissionRequestCanceled, this,
            &PagePermissions::permissionCanceled);
    connect(memory, &PermissionMemory::answered, this, &PagePermissions::answerPermission);
    // The count stamps each question with the load it was asked in, which newDocument compares.
    connect(page, &QWebEnginePage::loadStarted, this, [this] { ++m_loads; });
    connect(page, &WebPage::newDocument, this, &PagePermissions::newDocument);
}

// A key has at most one entry, since a repeated request raises that entry's waiting count, so the
// first match is the one.
qsizetype PagePermissions::indexOf(const PermissionMemory::Key &key) const
{
    for (qsizetype i = 0; i < m_permissions.size(); ++i) {
        if (m_permissions[i].key == key)
            return i;
    }
    return -1;
}

void PagePermissions::permissionRequested(const QUrl &origin, QWebEnginePage::Feature feature)
{
    if (!m_page)
        return;
    // A remembered refusal is a value too, and is answered here; only an empty optional leads to a
    // question.
    if (const std::optional<bool> remembered = m_memory->answer(origin, feature)) {
        m_page->setFeaturePermission(origin, feature,
                                     *remembered ? QWebEnginePage::PermissionGrantedByUser
                                                 : QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    // The same question again while it is open is answered with it.
    const PermissionMemory::Key key = PermissionMemory::keyOf(origin, feature);
    if (const qsizetype open = indexOf(key); open >= 0) {
        ++m_permissions[open].waiting;
        return;
    }
    // With nowhere to ask, the request is refused but not remembered, so a later one may still be
    // asked.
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
    // An index into the buttons above: 0 refuses, and the callback takes 1 as consent, so their
    // order must not change alone.
    question.cancel = 0;
    // The panel belongs to PageQuestions, so its callback may run after this object has gone.
    QPointer<PagePermissions> self(this);
    const int id = m_questions->offer(question, [self, key, origin, feature](const Answer &answer) {
        if (!self)
            return;
        if (answer.closed) {
            // The window went: no to what it asked, and nothing remembered.
            self->withdraw(key);
            return;
        }
        // Every window's open question of the same is answered through the memory, this
        // one's too.
        self->m_memory->remember(origin, feature, answer.button == 1);
    });
    // Waiting starts at 1 for this request; a second one while the question is open makes it 2,
    // and the engine is then answered twice.
    m_permissions.append({ origin, feature, key, id, 1, m_loads });
    m_memory->questionOpened(key);
}

void PagePermissions::withdraw(const PermissionMemory::Key &key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    const Permission open = m_permissions.takeAt(i);
    // Comes before the questionOpen check below, which is to find other windows' questions and not
    // this one.
    m_memory->questionClosed(key);
    // The engine answers where the user is and notifications for every page of the site
    // at once: another window's question of the same keeps this request for its answer.
    const bool forTheSite = open.feature == QWebEnginePage::Geolocation
        || open.feature == QWebEnginePage::Notifications;
    if (m_page && !(forTheSite && m_memory->questionOpen(key))) {
        for (int n = 0; n < open.waiting; ++n)
            m_page->setFeaturePermission(open.origin, open.feature,
                                         QWebEnginePage::PermissionDeniedByUser);
    }
    // The entry is already out of the list, so a callback that comes back into withdraw finds
    // nothing and stops.
    if (m_questions)
        m_questions->cancel(open.question);
}

void PagePermissions::newDocument()
{
    // What the document before asked goes with it; what the new one asked while it loaded
    // stays.
    QList<PermissionMemory::Key> gone;
    // A question asked in load 1 goes once load 2 shows its document (1 < 2); one asked while load
    // 2 was under way has load 2 and stays.
    for (const Permission &open : std::as_const(m_permissions)) {
        if (open.load < m_loads)
            gone << open.key;
    }
    // The keys are gathered first because withdraw removes entries from the list the loop above
    // walks.
    for (const PermissionMemory::Key &key : std::as_const(gone))
        withdraw(key);
}

void PagePermissions::answerPermission(const QUrl &origin, QWebEnginePage::Feature feature,
                                       bool allowed)
{
    // The memory's signal reaches every window's object, and one with no such question open has
    // nothing to do.
    const qsizetype i = indexOf(PermissionMemory::keyOf(origin, feature));
    if (i < 0)
        return;
    const Permission open = m_permissions.takeAt(i);
    m_memory->questionClosed(open.key);
    if (m_page) {
        for (int n = 0; n < open.waiting; ++n)
            m_page->setFeaturePermission(open.origin, open.feature,
                                         allowed ? QWebEnginePage::PermissionGrantedByUser
                                                 : QWebEnginePage::PermissionDeniedByUser);
    }
    // Answered elsewhere: its own question goes too, with nothing more to do.
    if (m_questions)
        m_questions->cancel(open.question);
}

// The engine has dropped the request itself, so the question goes without an answer to the engine
// or the memory.
void PagePermissions::permissionCanceled(const QUrl &origin, QWebEnginePage::Feature feature)
{
    const qsizetype i = indexOf(PermissionMemory::keyOf(origin, feature));
    if (i < 0)
        return;
    const int question = m_permissions.takeAt(i).question;
    m_memory->questionClosed(PermissionMemory::keyOf(origin, feature));
    if (m_questions)
        m_questions->cancel(question);
}

} // namespace kelvane
