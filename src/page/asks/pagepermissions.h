#pragma once

#include "browser/permissionmemory.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

namespace kelvane {

class PageQuestions;
class WebPage;

// What a site asks to be allowed (where the user is, notifications, the microphone, ...):
// asked once per site and feature, and answered from then on, in every page window, by
// what the memory keeps. A question the page's document leaves (another address, a
// reload) goes with it, refused and not remembered, as does one whose window closes.
class PagePermissions : public QObject
{
    Q_OBJECT

public:
    // The memory outlives every page window (it is the Browser's).
    PagePermissions(WebPage *page, PageQuestions *questions, PermissionMemory *memory,
                    QObject *parent);

private:
    struct Permission
    {
        QUrl origin;
        QWebEnginePage::Feature feature;
        PermissionMemory::Key key;
        int question = 0;
        int waiting = 0; // requests the engine has made that the answer goes to
        quint64 load = 0; // the main-frame loads begun before it was asked
    };

    void permissionRequested(const QUrl &origin, QWebEnginePage::Feature feature);
    void permissionCanceled(const QUrl &origin, QWebEnginePage::Feature feature);
    void answerPermission(const QUrl &origin, QWebEnginePage::Feature feature, bool allowed);
    // The page's open question of that key goes, refused, and is not remembered.
    void withdraw(const PermissionMemory::Key &key);
    void newDocument();
    // The open question of that key; -1 when there is none.
    qsizetype indexOf(const PermissionMemory::Key &key) const;

    QPointer<WebPage> m_page;
    QPointer<PageQuestions> m_questions;
    PermissionMemory *m_memory = nullptr;
    QList<Permission> m_permissions;
    quint64 m_loads = 0;
};

} // namespace kelvane
