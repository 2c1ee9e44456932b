#include "core/bookmarkfile.h"
#include "core/failure.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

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
    void init();

    void defaultFileIsBesideTheProgram();
    void addReplacesIgnoringCase_data();
    void addReplacesIgnoringCase();
    void removeWaitsForTheNextWrite();
    void clearWritesAnEmptyFile();
    void reloadKeepsTheListWhenTheFileCannotBeRead();
    void failedWriteKeepsTheAddress();
    void newFileIsTheOwnersAlone_data();
    void newFileIsTheOwnersAlone();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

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
