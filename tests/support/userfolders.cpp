// Built into every test: the user folders a test runs with are its own, and empty.
//
// The engine keeps its profile (cookies, what sites store, the HTTP cache) in the user's
// data and cache folders, where the next run would find it: a test must reach neither the
// real user's folders nor what an earlier run of it left there. Each test gets the folders
// "xdg/<test>/..." beside its own folder, which holds only what the program keeps beside
// itself; they are set here, whether CTest or a hand starts the test, and emptied before the
// test begins. A child the test runs again (support/child.h) keeps whatever its parent gave it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct OwnUserFolders
{
    OwnUserFolders()
    {
        if (qEnvironmentVariableIsSet("KELVANE_TEST_CHILD_ROLE"))
            return;
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        const QString own = QFileInfo(self.canonicalPath()).path() + QStringLiteral("/xdg/")
            + QFileInfo(self.canonicalFilePath()).fileName();
        if (self.canonicalPath().isEmpty() || !QDir(own).removeRecursively())
            qFatal("cannot empty the test's user folders %s", qPrintable(own));
        const std::pair<const char *, const char *> folders[] = {
            { "XDG_DATA_HOME", "/data" },
            { "XDG_CACHE_HOME", "/cache" },
            { "XDG_CONFIG_HOME", "/config" },
        };
        for (const auto &[variable, folder] : folders)
            qputenv(variable, QFile::encodeName(own + QLatin1String(folder)));
    }
};

const OwnUserFolders ownUserFolders;

} // namespace
