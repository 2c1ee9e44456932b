#include "browser/browser.h"

#include "browser/chromium.h"
#include "browser/downloadrouter.h"

#include <QDir>
#include <QLockFile>
#include <QWebEngineProfile>

namespace kelvane {
namespace {

// The one made last of those alive: each one made stands in for the one before until it
// goes, as a test's own does.
Browser *current = nullptr;

} // namespace

Browser::Browser() : m_outer(current), m_mayStart(chromiumMayStart())
{
    current = this;
}

Browser::~Browser()
{
    // A profile on disk is written out only as it is deleted; its lock goes after it, so
    // that no other copy takes the folder while it is still being written. The router
    // goes with the profile.
    delete m_profile;
    m_lock.reset();
    if (current == this)
        current = m_outer;
}

Browser *Browser::instance()
{
    return current;
}

bool Browser::takeRefusal()
{
    if (m_mayStart || m_refusalTold)
        return false;
    m_refusalTold = true;
    return true;
}

QWebEngineProfile *Browser::profile()
{
    if (!m_profile && m_mayStart) {
        MadeProfile made = makeProfile();
        m_profile = made.profile;
        m_lock = std::move(made.lock);
        m_folder = made.folder;
        m_problem = made.problem;
        // A child of the profile, which goes after every page and download.
        m_router = new DownloadRouter(m_profile);
    }
    return m_profile;
}

DownloadRouter *Browser::downloadRouter()
{
    profile();
    return m_router;
}

ProfileProblem Browser::takeProfileProblem()
{
    if (!m_profile || m_problemTold)
        return ProfileProblem::None;
    m_problemTold = true;
    return m_problem;
}

QString Browser::profileProblemText(ProfileProblem problem) const
{
    const QString forgotten =
        QStringLiteral("Входы на сайты и данные сайтов будут забыты, когда программа завершится.");
    switch (problem) {
    case ProfileProblem::None:
        break;
    case ProfileProblem::Unusable:
        return (m_folder.isEmpty()
                    ? QStringLiteral("Папки для профиля нет. ")
                    : QStringLiteral("Папку профиля %1 нельзя создать или записать. ")
                          .arg(QDir::toNativeSeparators(m_folder)))
            + forgotten;
    case ProfileProblem::InUse:
        return QStringLiteral("Профиль уже занят другой запущенной копией программы. ") + forgotten;
    }
    return QString();
}

QWebEngineProfile *browserProfile()
{
    return current ? current->profile() : nullptr;
}

} // namespace kelvane
