#pragma once

// Running this test executable again as a child in a named role, and reading its report.
//
// A role is a function of the test's own: it takes a request and returns a report, both
// JSON objects. The parent starts the executable again with the role's name in the
// environment and the request on the child's standard input; the child's main hands over
// to the role before it makes an application object, and the report comes back on the
// child's standard output. Exec'ing gives a fresh process: a forked child of a test that
// runs the toolkit or the web engine would inherit their threads, and a child that is to
// run as "nobody" must drop root before it starts any.
//
// A report holding "skip" says why the role could not set up what the test needs (no user
// "nobody", a user who may read anything); the test skips with that reason. A report
// holding "error" says why the role failed; the run counts as failed then.

#include "support/nobody.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvane::test {

// Who a child runs as. Nobody: when the test runs as root, who reads and replaces files
// whatever their mode, the user "nobody"; else the test's own user, who is no root either.
enum class ChildUser { Same, Nobody };

struct ChildRun
{
    QJsonObject report;
    // Empty when the child reported; else how it ended, with the end of its standard error.
    QString failure;

    bool skipped() const { return report.contains(QLatin1String("skip")); }
    QString skipReason() const { return report.value(QLatin1String("skip")).toString(); }
};

// A list of strings in a report, as QJsonArray::fromStringList made it.
inline QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

namespace childrun {

inline constexpr char roleVariable[] = "KELVANE_TEST_CHILD_ROLE";
inline constexpr char userVariable[] = "KELVANE_TEST_CHILD_USER";
inline constexpr char reportMarker[] = "@@kelvane-report ";
// A safety net for a child that hangs, not a measure of anything.
inline constexpr int hangMs = 120000;

using Body = std::function<QJsonObject(const QJsonObject &request)>;

inline std::map<QByteArray, Body> &roles()
{
    static std::map<QByteArray, Body> registered;
    return registered;
}

struct Arguments
{
    int argc = 0;
    char **argv = nullptr;
};

inline Arguments &arguments()
{
    static Arguments given;
    return given;
}

// LeakSanitizer reads its suppressions only as the program ends, long after a child has
// become "nobody", and ends it with status 1 when it cannot: in a build inside a folder
// "nobody" may not enter (mode 0700: /root, mktemp -d) the file named in LSAN_OPTIONS is
// out of its reach. The child gets a copy in its home. The files that ASAN_OPTIONS
// includes are read as the program starts, still as root.
inline bool handOverLeakSuppressions(QProcessEnvironment &environment, const QString &home,
                                     QString *failure)
{
    const QString variable = QStringLiteral("LSAN_OPTIONS");
    const QString key = QStringLiteral("suppressions=");
    QStringList options = environment.value(variable).split(QLatin1Char(':'));
    for (QString &option : options) {
        if (!option.startsWith(key) || option.size() == key.size())
            continue;
        const QString original = option.mid(key.size());
        const QString copy = QDir(home).filePath(QFileInfo(original).fileName());
        if (!QFile::copy(original, copy)
            || ::chmod(QFile::encodeName(copy).constData(), 0644) != 0) {
            *failure = QStringLiteral("cannot copy the leak suppressions ") + original;
            return false;
        }
        option = key + copy;
    }
    if (environment.contains(variable))
        environment.insert(variable, options.join(QLatin1Char(':')));
    return true;
}

inline QJsonObject runRole(const QByteArray &name, bool asNobody)
{
    QJsonObject report;
    QString why;
    if (asNobody && !becomeNobody(&why)) {
        report[QLatin1String("skip")] = why;
        return report;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        report[QLatin1String("error")] = QStringLiteral("no request on standard input");
        return report;
    }
    QJsonParseError parsed {};
    const QJsonDocument request = QJsonDocument::fromJson(in.readAll(), &parsed);
    const auto role = roles().find(name);
    if (role == roles().end()) {
        report[QLatin1String("error")] = QStringLiteral("no role ") + QString::fromUtf8(name);
    } else if (parsed.error != QJsonParseError::NoError) {
        report[QLatin1String("error")] =
            QStringLiteral("the request is no JSON: ") + parsed.errorString();
    } else {
        try {
            report = role->second(request.object());
        } catch (const std::exception &e) {
            report = QJsonObject();
            report[QLatin1String("error")] = QString::fromUtf8(e.what());
        } catch (...) {
            report = QJsonObject();
            report[QLatin1String("error")] = QStringLiteral("an exception of no known type");
        }
    }
    return report;
}

} // namespace childrun

// argc and argv for the application object a role makes; they live as long as the process.
inline int &childArgc()
{
    return childrun::arguments().argc;
}

inline char **childArgv()
{
    return childrun::arguments().argv;
}

// A role this executable can run as a child. Made as a global object of the test's, so
// that it is known before main runs.
class ChildRole
{
public:
    ChildRole(const char *name, childrun::Body body) : m_name(name)
    {
        childrun::roles().emplace(m_name, std::move(body));
    }
    ChildRole(const ChildRole &) = delete;
    ChildRole &operator=(const ChildRole &) = delete;

    // Runs the role in a child, as user, and waits for its report. With a program folder,
    // the child is a copy of this executable in that folder, which is then the folder
    // beside the program: one that "nobody" can reach wherever the build lives.
    ChildRun run(const QJsonObject &request = {}, ChildUser user = ChildUser::Same,
                 const QString &programFolder = QString()) const
    {
        ChildRun run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childrun::roleVariable), QString::fromUtf8(m_name));
        // "nobody" may write neither root's home nor its runtime directory: a home of its own
        // for what the toolkit and the engine keep there.
        std::optional<QTemporaryDir> home;
        if (user == ChildUser::Nobody && ::geteuid() == 0) {
            home.emplace();
            if (!home->isValid()
                || ::chmod(QFile::encodeName(home->path()).constData(), 0777) != 0) {
                run.failure = QStringLiteral("no home for \"nobody\"");
                return run;
            }
            environment.insert(QString::fromLatin1(childrun::userVariable),
                               QStringLiteral("nobody"));
            environment.insert(QStringLiteral("HOME"), home->path());
            // The test's own user folders are closed to "nobody" too: where the engine
            // keeps its profile goes into that home as well.
            for (const char *variable : { "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
                environment.remove(QString::fromLatin1(variable));
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            if (!childrun::handOverLeakSuppressions(environment, home->path(), &run.failure))
                return run;
        }

        QString program = QCoreApplication::applicationFilePath();
        if (!programFolder.isEmpty()) {
            const QString copy = QDir(programFolder).filePath(QFileInfo(program).fileName());
            if (!QFile::copy(program, copy)
                || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) {
                run.failure = QStringLiteral("cannot copy the test to ") + copy;
                return run;
            }
            program = copy;
        }

        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, QStringList());
        if (!process.waitForStarted()) {
            run.failure = QStringLiteral("the child in role \"%1\" did not start: %2")
                              .arg(QString::fromUtf8(m_name), process.errorString());
            return run;
        }
        process.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
        process.closeWriteChannel();
        const bool ended = process.waitForFinished(childrun::hangMs);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        const auto failed = [&](const QString &how) {
            const QString said = err.isEmpty()
                ? QStringLiteral("; it wrote nothing to standard error")
                : QStringLiteral("; its standard error ends:\n")
                    + QString::fromLocal8Bit(err.right(4000));
            return QStringLiteral("the child in role \"") + QString::fromUtf8(m_name)
                + QStringLiteral("\" ") + how + said;
        };
        if (!ended) {
            run.failure =
                failed(QStringLiteral("did not end in %1 s").arg(childrun::hangMs / 1000));
            return run;
        }
        if (process.exitStatus() != QProcess::NormalExit) {
            run.failure = failed(QStringLiteral("crashed"));
            return run;
        }
        if (process.exitCode() != 0) {
            run.failure = failed(QStringLiteral("ended with exit code %1").arg(process.exitCode()));
            return run;
        }
        const qsizetype at = out.lastIndexOf(childrun::reportMarker);
        if (at < 0) {
            run.failure = failed(QStringLiteral("printed no report"));
            return run;
        }
        const qsizetype start = at + qsizetype(qstrlen(childrun::reportMarker));
        run.report =
            QJsonDocument::fromJson(out.mid(start, out.indexOf('\n', start) - start)).object();
        if (run.report.contains(QLatin1String("error")))
            run.failure = failed(QStringLiteral("failed: ")
                                 + run.report.value(QLatin1String("error")).toString());
        return run;
    }

private:
    QByteArray m_name;
};

// First thing in main, or in the test's initMain() where QTest's main macros are used: in
// a child, runs its role, prints the report and ends the process; elsewhere returns at once.
inline void runChildRoleIfAsked(int argc = 0, char **argv = nullptr)
{
    const QByteArray name = qgetenv(childrun::roleVariable);
    if (name.isEmpty())
        return;
    // The child's own children (a forked saver, the engine's helpers) run no role.
    qunsetenv(childrun::roleVariable);
    const bool asNobody = qgetenv(childrun::userVariable) == "nobody";
    qunsetenv(childrun::userVariable);

    static QByteArray self;
    static char *selfOnly[] = { nullptr, nullptr };
    if (!argv) {
        self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
        selfOnly[0] = self.data();
        argc = 1;
        argv = selfOnly;
    }
    childrun::arguments() = { argc, argv };

    const QByteArray line = childrun::reportMarker
        + QJsonDocument(childrun::runRole(name, asNobody)).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    std::exit(0);
}

} // namespace kelvane::test

// In a test function: fails, saying how the child ended, when it gave no report, and skips
// when it could not set up what the test needs.
#define KELVANE_VERIFY_CHILD(run)                                                                  \
    do {                                                                                           \
        QVERIFY2((run).failure.isEmpty(), qPrintable((run).failure));                              \
        if ((run).skipped())                                                                       \
            QSKIP(qPrintable((run).skipReason()));                                                 \
    } while (false)
