#include "core/bookmarkfile.h"
#include "core/failure.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestBookmarkFile)
#include "tst_bookmarkfile.moc"
