#include "browser/profile.h"

#include "browser/localfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>

#include <cerrno>
#include <sys/stat.h>

namespace kelvane {
namespace {

// The engine makes a named profile's data folder, and writes its settings there, as soon
// as the profile is made, before it can be told another folder: so the profile lives in
// the engine's own place for that name, under the program's data folder, and nothing of
// it lands anywhere else.
const QString storageName = QStringLiteral("profile");

// Makes every missing folder of an absolute path, each open to the user alone.
bool makePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    for (qsizetype slash = name.indexOf('/', 1);; slash = name.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? name : name.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    return QFileInfo(path).isDir();
}

// Where a named profile keeps its files, as the engine builds it; empty where the user
// has no such folder (a relative one would lead into the current directory).
QString engineFolder(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QString();
    return QDir::cleanPath(base + QStringLiteral("/QtWebEngine/") + storageName);
}

// Takes the data folder for this copy of the program, making it if need be. Two running
// copies cannot share one profile: the second one's cookies and site storage fail without
// a word (the engine's databases take one process only). A copy that died leaves a lock
// whose process is gone, which the next one takes over.
ProfileProblem takeFolder(const QString &folder, std::unique_ptr<QLockFile> &held)
{
    if (folder.isEmpty() || !makePrivateFolder(folder))
        return ProfileProblem::Unusable;
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/kelvane.lock"));
    // Only a lock whose process is gone is stale: a running copy keeps it however long.
    lock->setStaleLockTime(0);
    if (!lock->tryLock())
        return lock->error() == QLockFile::LockFailedError ? ProfileProblem::InUse
                                                           : ProfileProblem::Unusable;
    held = std::move(lock);
    return ProfileProblem::None;
}

// What a page from disk may fetch by itself guarded, the features
// that ask first (a video's full-screen button is granted, a screen share is a question)
// on, the engine's own PDF viewer on, and the sites told the user reads Russian first.
void setUp(QWebEngineProfile *profile)
{
    guardLocalFiles(profile);
    profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    // The languages the user reads, as every page tells the sites.
    profile->setHttpAcceptLanguage(QStringLiteral("ru-RU,ru;q=0.9,en;q=0.8"));
}

} // namespace

MadeProfile makeProfile()
{
    MadeProfile made;
    made.folder = engineFolder(QStandardPaths::AppDataLocation);
    made.problem = takeFolder(made.folder, made.lock);
    QWebEngineProfile *profile = nullptr;
    if (made.problem == ProfileProblem::None) {
        profile = new QWebEngineProfile(storageName);
        if (profile->persistentStoragePath() != made.folder)
            profile->setPersistentStoragePath(made.folder);
        const QString cache = engineFolder(QStandardPaths::CacheLocation);
        if (!cache.isEmpty() && makePrivateFolder(cache)) {
            if (profile->cachePath() != cache)
                profile->setCachePath(cache);
        } else {
            // Pages still load without a cache on disk; only the logins need the data folder.
            profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        }
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    } else {
        profile = new QWebEngineProfile();
    }
    setUp(profile);
    made.profile = profile;
    return made;
}

} // namespace kelvane
