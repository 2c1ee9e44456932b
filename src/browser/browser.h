#pragma once

#include "browser/permissionmemory.h"
#include "browser/profile.h"

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QWebEngineProfile;

namespace kelvane {

class DownloadRouter;

// What every page of the program shares: the profile, with the router of its downloads,
// whether Chromium may start at all, and what the program remembers for the rest of its
// run (the answers to permission questions, the last PDF folder). One is made with the engine, before its first page, and goes after its last one;
// a test makes its own. Pages find it as instance(): the one made last of those alive.
class Browser : public QObject
{
    Q_OBJECT

public:
    Browser();
    ~Browser() override;
    Browser(const Browser &) = delete;
    Browser &operator=(const Browser &) = delete;

    // Null before one is made and once the last has gone (the program is ending).
    static Browser *instance();

    // False when Chromium must not be started in this process (chromiumMayStart()), read
    // once, before the first page.
    bool mayStart() const { return m_mayStart; }
    // Why pages are not shown, told once: true to the first caller while Chromium may not
    // start, false to every later one and whenever it may.
    bool takeRefusal();

    // The profile every page shares, made at its first use (the first page), so that
    // nothing of it costs anything before; null while Chromium may not start.
    QWebEngineProfile *profile();
    // Made with the profile.
    DownloadRouter *downloadRouter();
    // Why the profile forgets everything when the program ends, told once: to the first
    // caller after the profile was made. None to every later one, and when it remembers.
    ProfileProblem takeProfileProblem();
    // What the user is told of the problem.
    QString profileProblemText(ProfileProblem problem) const;

    // The answers to the sites' permission questions, for every page window.
    PermissionMemory *permissions() { return &m_permissions; }

    // The folder the last PDF was saved in, for the next save dialog of any window.
    QString lastPdfFolder() const { return m_lastPdfFolder; }
    void setLastPdfFolder(const QString &folder) { m_lastPdfFolder = folder; }

private:
    Browser *m_outer = nullptr;
    bool m_mayStart = false;
    bool m_refusalTold = false;
    QWebEngineProfile *m_profile = nullptr;
    DownloadRouter *m_router = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    QString m_folder;
    ProfileProblem m_problem = ProfileProblem::None;
    bool m_problemTold = false;
    QString m_lastPdfFolder;
    PermissionMemory m_permissions;
};

// The profile of Browser::instance(); null without one, and while Chromium may not start.
QWebEngineProfile *browserProfile();

} // namespace kelvane
