#include "core/bookmarkfile.h"
#include "core/failure.h"
#include "core/savefile.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

using kelvane::BookmarkFile;
using kelvane::Failure;
using kelvane::test::readFile;

// The bookmark file's rules with no window: what each command leaves in the
// list and on disk.
class TestBookmarkFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void defaultFileIsBesideTheProgram();
    void addReplacesIgnoringCase_data();
    void addReplacesIgnoringCase();
    void removeWaitsForTheNextWrite();
    void clearWritesAnEmptyFile();
    void reloadKeepsTheListWhenTheFileCannotBeRead();
    void reloadSeesEveryChange_data();
    void reloadSeesEveryChange();
    void stampSettlesOnlyAfterTheLastChange();
    void failedWriteKeepsTheAddress();
    void newFileIsTheOwnersAlone_data();
    void newFileIsTheOwnersAlone();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    // Files written once, and left until their stamps have settled.
    QTemporaryDir m_settledDir;
    kelvane::FileStamp m_justWritten; // of the one with an old modification time, as written
};

namespace {

const QByteArray settledContent = "http://a.ru/\r\nhttp://b.ru/\r\n";
// The changes reloadSeesEveryChange makes, each to a settled file of its own.
const char *const changes[] = {
    "rewritten in place, same size and times",
    "replaced by a rename, same size and times",
    "saved by another window",
    "taken off the list",
    "taken off through the list itself",
    "added to the list itself",
    "emptied through the list itself",
    "gone, then written anew",
};
const char oldModification[] = "old modification time";

// The modification time of a file, in nanoseconds since the epoch; -1 when there is none.
qint64 modifiedNs(const QString &file)
{
    struct stat info;
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

bool setModifiedNs(const QString &file, qint64 ns)
{
    const timespec times[2] = { { 0, UTIME_OMIT },
                                { time_t(ns / 1'000'000'000), long(ns % 1'000'000'000) } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
}

} // namespace

void TestBookmarkFile::initTestCase()
{
    QVERIFY(m_settledDir.isValid());
    QStringList files;
    for (const char *change : changes) {
        files << m_settledDir.filePath(QString::fromUtf8(change));
        QVERIFY(kelvane::test::writeFile(files.last(), settledContent));
    }
    // Written now, though its modification time says 2001: only the change time tells.
    const QString old = m_settledDir.filePath(QString::fromLatin1(oldModification));
    QVERIFY(kelvane::test::writeFile(old, settledContent));
    QVERIFY(setModifiedNs(old, 1'000'000'000'000'000'000));
    m_justWritten = kelvane::fileStampOf(old);
    files << old;
    // A few seconds, once for every case.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(files.cbegin(), files.cend(),
                    [](const QString &f) { return kelvane::fileStampOf(f).settled; }),
        30000);
}

void TestBookmarkFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("pages.kvn"));
}

void TestBookmarkFile::defaultFileIsBesideTheProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/pages.kvn");
    QCOMPARE(BookmarkFile::defaultFileName(), beside);
    QCOMPARE(BookmarkFile().fileName(), beside);
    QCOMPARE(BookmarkFile(m_file).fileName(), m_file);
}

void TestBookmarkFile::addReplacesIgnoringCase_data()
{
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<QByteArray>("onDisk");

    QTest::newRow("sorted") << QByteArrayList { "http://b.org", "http://a.org" }
                            << QByteArray("http://a.org\r\nhttp://b.org\r\n");
    QTest::newRow("same address in other letters")
        << QByteArrayList { "http://A.org/Page", "http://b.org", "http://a.ORG/page" }
        << QByteArray("http://a.ORG/page\r\nhttp://b.org\r\n");
    // 0xC0 and 0xE0 are "А" and "а" in Windows-1251.
    QTest::newRow("cyrillic letters fold too")
        << QByteArrayList { "\xC0", "\xE0" } << QByteArray("\xE0\r\n");
}

void TestBookmarkFile::addReplacesIgnoringCase()
{
    QFETCH(QByteArrayList, added);
    QFETCH(QByteArray, onDisk);
    BookmarkFile bookmarks(m_file);
    for (const QByteArray &address : added)
        bookmarks.add(address);
    QCOMPARE(readFile(m_file), onDisk);
    // The list shows what the file holds.
    QByteArrayList shown = onDisk.split('\n');
    shown.removeLast();
    for (QByteArray &line : shown)
        line.chop(1);
    QCOMPARE(bookmarks.list().lines(), shown);
}

void TestBookmarkFile::removeWaitsForTheNextWrite()
{
    BookmarkFile bookmarks(m_file);
    bookmarks.add("http://a.org");
    bookmarks.add("http://b.org");
    bookmarks.remove(0);
    QCOMPARE(bookmarks.list().lines(), QByteArrayList { "http://b.org" });
    QCOMPARE(readFile(m_file), QByteArray("http://a.org\r\nhttp://b.org\r\n"));
    // A row outside the list takes nothing away.
    bookmarks.remove(5);
    bookmarks.remove(-1);
    bookmarks.add("http://c.org");
    QCOMPARE(readFile(m_file), QByteArray("http://b.org\r\nhttp://c.org\r\n"));
}

void TestBookmarkFile::clearWritesAnEmptyFile()
{
    BookmarkFile bookmarks(m_file);
    bookmarks.add("http://a.org");
    bookmarks.clear();
    QCOMPARE(bookmarks.list().count(), 0);
    QVERIFY(QFile::exists(m_file));
    QCOMPARE(readFile(m_file), QByteArray());
}

void TestBookmarkFile::reloadKeepsTheListWhenTheFileCannotBeRead()
{
    BookmarkFile bookmarks(m_file);
    bookmarks.add("http://a.org");

    // Another window's change is read.
    BookmarkFile other(m_file);
    other.reload();
    other.add("http://b.org");
    bookmarks.reload();
    QCOMPARE(bookmarks.list().lines(), (QByteArrayList { "http://a.org", "http://b.org" }));

    // Gone, or a folder in its place: the list stays as it was.
    QVERIFY(QFile::remove(m_file));
    bookmarks.reload();
    QCOMPARE(bookmarks.list().count(), 2);
    QVERIFY(QDir().mkpath(m_file));
    bookmarks.reload();
    QCOMPARE(bookmarks.list().count(), 2);
}

// A list kept because its file seems unchanged must never hide a change: of the file,
// however it was made, or of the list. Each case starts from a file that settled before
// the list loaded it, so that its stamp is one that keeps the list.
void TestBookmarkFile::reloadSeesEveryChange_data()
{
    QTest::addColumn<QByteArrayList>("shown");
    const QByteArray a = "http://a.ru/";
    const QByteArray b = "http://b.ru/";
    const QList<QByteArrayList> shown {
        { a, "http://c.ru/" },
        { a, "http://d.ru/" },
        { a, b, "http://c.ru/" },
        { a, b },
        { a, b },
        { a, b },
        { a, b },
        { "http://e.ru/" },
    };
    QCOMPARE(shown.size(), qsizetype(std::size(changes)));
    for (qsizetype i = 0; i < shown.size(); ++i)
        QTest::newRow(changes[i]) << shown[i];
}

void TestBookmarkFile::reloadSeesEveryChange()
{
    QFETCH(QByteArrayList, shown);
    const QString change = QString::fromUtf8(QTest::currentDataTag());
    const QString file = m_settledDir.filePath(change);
    QVERIFY(kelvane::fileStampOf(file).settled);
    BookmarkFile bookmarks(file);
    bookmarks.reload();
    QCOMPARE(bookmarks.list().lines(), (QByteArrayList { "http://a.ru/", "http://b.ru/" }));
    const qint64 modified = modifiedNs(file);
    QVERIFY(modified > 0);

    if (change == QLatin1String("rewritten in place, same size and times")) {
        QVERIFY(kelvane::test::writeFile(file, "http://a.ru/\r\nhttp://c.ru/\r\n"));
        QVERIFY(setModifiedNs(file, modified));
    } else if (change == QLatin1String("replaced by a rename, same size and times")) {
        const QString other = file + QStringLiteral(".new");
        QVERIFY(kelvane::test::writeFile(other, "http://a.ru/\r\nhttp://d.ru/\r\n"));
        QVERIFY(setModifiedNs(other, modified));
        QCOMPARE(
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
    } else if (change == QLatin1String("saved by another window")) {
        BookmarkFile other(file);
        other.reload();
        other.add("http://c.ru/");
    } else if (change == QLatin1String("taken off the list")) {
        bookmarks.remove(0);
    } else if (change == QLatin1String("taken off through the list itself")) {
        bookmarks.list().remove(1);
    } else if (change == QLatin1String("added to the list itself")) {
        bookmarks.list().add("http://c.ru/");
    } else if (change == QLatin1String("emptied through the list itself")) {
        bookmarks.list().clear();
    } else if (change == QLatin1String("gone, then written anew")) {
        QVERIFY(QFile::remove(file));
        bookmarks.reload();
        QCOMPARE(bookmarks.list().count(), 2);
        QVERIFY(kelvane::test::writeFile(file, "http://e.ru/\r\n"));
    } else {
        QFAIL("no such change");
    }
    // Nothing but the change time and the content tells such a file from the one loaded.
    if (change.contains(QLatin1String("same size and times"))) {
        QCOMPARE(modifiedNs(file), modified);
        QCOMPARE(QFileInfo(file).size(), qint64(settledContent.size()));
    }
    bookmarks.reload();
    QCOMPARE(bookmarks.list().lines(), shown);
}

// What makes a stamp worth keeping a list by is the inode's change time, which no program
// sets back: a file written just now whose modification time says otherwise has no settled
// stamp until it is really left alone.
void TestBookmarkFile::stampSettlesOnlyAfterTheLastChange()
{
    const QString file = m_settledDir.filePath(QString::fromLatin1(oldModification));
    QVERIFY(m_justWritten.isValid());
    QVERIFY(!m_justWritten.settled);
    const kelvane::FileStamp now = kelvane::fileStampOf(file);
    QVERIFY(now.settled);
    QVERIFY(now == m_justWritten);
    // Only the times set again, to what they were: another stamp, and not settled.
    QVERIFY(setModifiedNs(file, modifiedNs(file)));
    const kelvane::FileStamp touched = kelvane::fileStampOf(file);
    QVERIFY(touched != now);
    QVERIFY(!touched.settled);
    // No stamp for what is no regular file.
    QVERIFY(!kelvane::fileStampOf(m_settledDir.path()).isValid());
    QVERIFY(!kelvane::fileStampOf(file + QStringLiteral(".none")).isValid());
}

void TestBookmarkFile::failedWriteKeepsTheAddress()
{
    QVERIFY(QDir().mkpath(m_file));
    BookmarkFile bookmarks(m_file);
    QString failure;
    try {
        bookmarks.add("http://a.org");
    } catch (const Failure &f) {
        failure = f.text();
    }
    QVERIFY2(failure.startsWith(QStringLiteral("Cannot create file ")), qPrintable(failure));
    QCOMPARE(bookmarks.list().lines(), QByteArrayList { "http://a.org" });
    QVERIFY(QFileInfo(m_file).isDir());
}

namespace {

// The permission bits of a file in octal, as ls shows them; "(none)" when it is not there.
QString modeOf(const QString &file)
{
    struct stat info;
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return QStringLiteral("(none)");
    return QString::number(info.st_mode & 07777, 8);
}

} // namespace

void TestBookmarkFile::newFileIsTheOwnersAlone_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("before"); // the file's mode before the save; -1: no file
    QTest::addColumn<int>("after");
    QTest::newRow("new, usual umask") << 022 << -1 << 0600;
    QTest::newRow("new, no umask") << 0 << -1 << 0600;
    QTest::newRow("there, open to all") << 077 << 0644 << 0644;
    QTest::newRow("there, the owner's") << 0 << 0600 << 0600;
}

void TestBookmarkFile::newFileIsTheOwnersAlone()
{
    QFETCH(int, umask);
    QFETCH(int, before);
    QFETCH(int, after);
    if (before >= 0) {
        QVERIFY(kelvane::test::writeFile(m_file, "http://old.org\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(m_file).constData(), mode_t(before)), 0);
    }
    const mode_t previous = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    BookmarkFile bookmarks(m_file);
    bookmarks.reload();
    bookmarks.add("http://a.org");
    QCOMPARE(modeOf(m_file), QString::number(after, 8));
    QVERIFY(readFile(m_file).contains("http://a.org\r\n"));
    // And so it stays through the next save.
    bookmarks.add("http://b.org");
    QCOMPARE(modeOf(m_file), QString::number(after, 8));
    // Nothing else is left beside it.
    QCOMPARE(kelvane::test::entriesOf(m_dir->path()), QStringList { QStringLiteral("pages.kvn") });
}

QTEST_GUILESS_MAIN(TestBookmarkFile)
#include "tst_bookmarkfile.moc"
