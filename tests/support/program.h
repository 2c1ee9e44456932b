#pragma once

// The program as a test starts it: a current directory of its own holding config.ini,
// and the windows made as the program's start makes them. The bookmark file lives
// beside the test executable, which stands for the program's folder.

#include "browser/webbrowser.h"
#include "frame/application.h"
#include "frame/mainform.h"
#include "page/window/pagewindow.h"
#include "support/child.h"
#include "support/collation.h"
#include "support/files.h"
#include "support/pages.h"
#include "support/widgets.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

namespace kelvane::test {

class Program
{
public:
    // config: what config.ini holds; none, for a directory without it.
    explicit Program(const std::optional<QByteArray> &config)
    {
        if (!m_dir.isValid())
            qFatal("no temporary directory to start the program in");
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        if (config && !writeFile(configFile(), *config))
            qFatal("cannot write config.ini");
    }
    // The windows go first, as at the end of the program; then the directory is left.
    ~Program()
    {
        m_windows.reset();
        QDir::setCurrent(m_previous);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    QString dir() const { return m_dir.path(); }
    QString configFile() const { return m_dir.filePath(QStringLiteral("config.ini")); }

    // The frame (which reads the settings), the about box and the text window, all hidden.
    Windows &createWindows()
    {
        m_windows.reset();
        m_windows = ::kelvane::createWindows();
        return *m_windows;
    }

    // Those, with the frame shown at size and active, as the user finds the program
    // started; false when the frame never became active.
    bool start(const QSize &size = QSize(1000, 700))
    {
        TMainForm &form = *createWindows().MainForm;
        form.resize(size);
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }

    // None before they are made and once they are closed.
    Windows *windows() const { return m_windows.get(); }
    TMainForm &frame() const { return *m_windows->MainForm; }
    void closeWindows() { m_windows.reset(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    std::unique_ptr<Windows> m_windows;
};

// Types the address into the page window's address box and presses Enter, as a user
// does, then waits for the page; false when it did not load within timeoutMs.
inline bool typeAddress(TMDIChild *page, const QString &address, int timeoutMs = 10000)
{
    QComboBox *box = addressBox(page);
    box->setEditText(address);
    QSignalSpy done(page->browser(), &TWebBrowser::DownloadComplete);
    QTest::keyClick(box, Qt::Key_Return);
    return done.wait(timeoutMs);
}

// What a script in the page window's page says; waits for the answer.
inline QVariant evaluate(TMDIChild *page, const QString &script, int timeout = engineTimeout)
{
    return evaluate(page->browser()->view()->page(), script, timeout);
}

// Nothing a test saves may reach the real user's folders: home, made by the caller, becomes
// the test's own home, set before anything reads it, and its children's. ownTemp puts the
// temporary folder the engine uses inside it too, open to everyone as /tmp is, so that a
// child run as "nobody" can make a home of its own there.
inline void useOwnHome(QTemporaryDir &home, bool ownTemp)
{
    if (!home.isValid() || ::chmod(QFile::encodeName(home.path()).constData(), 0755) != 0)
        qFatal("no temporary home folder");
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qunsetenv(name);
    if (ownTemp) {
        const QString temp = QDir(home.path()).filePath(QStringLiteral("tmp"));
        if (!QDir().mkpath(temp) || ::chmod(QFile::encodeName(temp).constData(), 01777) != 0)
            qFatal("no temporary folder in the test's home");
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    // Else Qt would make one in the temporary folder, which the tests may empty.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
        if (!QDir().mkpath(runtime) || ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0)
            qFatal("no runtime folder in the test's home");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}

} // namespace kelvane::test

// QTEST_MAIN with the program's own application object, so that the tests run under
// what the program runs under (the engine linked in); a child run hands over to its role before it
// is made. Every process of such a test sorts its bookmarks the Russian way.
#define KELVANE_PROGRAM_TEST_MAIN(TestObject)                                                      \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        kelvane::test::collateAsRussian();                                                         \
        kelvane::test::runChildRoleIfAsked(argc, argv);                                            \
        kelvane::Application app(argc, argv);                                                      \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// The same, for a test in a home of its own (useOwnHome); a child run inherits that home.
#define KELVANE_PROGRAM_TEST_MAIN_OWN_HOME(TestObject, ownTemp)                                    \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        kelvane::test::runChildRoleIfAsked(argc, argv);                                            \
        QTemporaryDir home;                                                                        \
        kelvane::test::useOwnHome(home, ownTemp);                                                  \
        kelvane::Application app(argc, argv);                                                      \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
