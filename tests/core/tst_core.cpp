#include "core/codepage.h"
#include "core/failure.h"
#include "core/linelist.h"
#include "core/sandbox.h"
#include "core/savefile.h"

#include "support/child.h"
#include "support/collation.h"
#include "support/files.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using kelvane::Failure;
using kelvane::LineList;
using namespace kelvane::test;
namespace codepage = kelvane::codepage;

namespace {

QByteArray cp(const QString &text)
{
    return codepage::encode(text);
}

// The text of the failure f throws, or a marker when it throws none.
template<typename F>
QString failureOf(F &&f)
{
    try {
        f();
    } catch (const Failure &failure) {
        return failure.text();
    }
    return QStringLiteral("(no failure)");
}

// A directory under the system's temporary directory that others may enter
// (QTemporaryDir makes it 0700), for the cases run as "nobody".
bool openUp(const QTemporaryDir &dir, mode_t mode)
{
    return ::chmod(QFile::encodeName(dir.path()).constData(), mode) == 0;
}

LineList &filled(LineList &list, const QByteArrayList &lines)
{
    for (const QByteArray &line : lines)
        list.add(line);
    return list;
}

} // namespace

class TestCore : public QObject
{
    Q_OBJECT

public:
    // A child run hands over to its role before QTest makes the application object; the
    // test itself collates the Russian way, and its children as each case says.
    static void initMain()
    {
        runChildRoleIfAsked();
        collateAsRussian();
    }

private Q_SLOTS:
    void initTestCase();

    void codepageRoundTripsEveryByte();
    void codepageEncode_data();
    void codepageEncode();
    void codepageFoldsCyrillicCase();

    void load_data();
    void load();
    void loadFailure_data();
    void loadFailure();
    void loadUnreadableFile();
    void loadLargeFile();

    void saveEmptyListTruncatesToZeroBytes();
    void saveFailure_data();
    void saveFailure();
    void saveFailsWhenTheDiskFills_data();
    void saveFailsWhenTheDiskFills();
    void saveKeepsReadOnlyFile();
    void directWriteInReadOnlyFolder_data();
    void directWriteInReadOnlyFolder();

    void getOutOfBounds_data();
    void getOutOfBounds();
    void remove_data();
    void remove();
    void capacity();

    void find_data();
    void find();
    void valueOf_data();
    void valueOf();

    void sortedAdd_data();
    void sortedAdd();
    void addReplacing_data();
    void addReplacing();
    void sortedLoad_data();
    void sortedLoad();
    void sortedListSurvivesSaveAndLoad();
    void sortedReloadGivesWhatALoadGives_data();
    void sortedReloadGivesWhatALoadGives();
    void sortOrderIsTheSystems_data();
    void sortOrderIsTheSystems();

    void modelFollowsTheList();

    void sandboxSwitch_data();
    void sandboxSwitch();
};

void TestCore::initTestCase()
{
    QVERIFY2(codepage::isAvailable(), "no Windows-1251 codec: every byte test below is moot");

    // Sorted lists collate as the system does, pinned in initMain; the default locale is
    // Russian, as in the program, where it is set for the engine.
    QCOMPARE(QLocale::system().collation().language(), QLocale::Russian);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestCore::codepageRoundTripsEveryByte()
{
    QSet<QChar> seen;
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString decoded = codepage::decode(byte);
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(codepage::encode(decoded), byte);
        seen.insert(decoded.front());
    }
    QCOMPARE(seen.size(), 256);

    QCOMPARE(codepage::decode("\x98"), QString(QChar(0x0098)));
    QCOMPARE(codepage::decode("\x88"), QString(QChar(0x20AC)));
    QCOMPARE(codepage::decode("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral("Привет"));
}

void TestCore::codepageEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << QStringLiteral("http://a.ru/?q=1") << QByteArray("http://a.ru/?q=1");
    QTest::newRow("Cyrillic") << QStringLiteral("Привет, Ёж")
                              << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2, \xa8\xe6");
    QTest::newRow("euro sign") << QStringLiteral("5 €") << QByteArray("5 \x88");
    QTest::newRow("numero sign") << QStringLiteral("№1")
                                 << QByteArray("\xb9"
                                               "1");
    QTest::newRow("control byte 0x1A survives") << QStringLiteral("a\x1a") << QByteArray("a\x1a");
    QTest::newRow("CJK is missing") << QStringLiteral("a中b") << QByteArray("a?b");
    QTest::newRow("Latin-1 letter is missing") << QStringLiteral("café") << QByteArray("caf?");
    QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TestCore::codepageEncode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(codepage::encode(text), bytes);
}

void TestCore::codepageFoldsCyrillicCase()
{
    // А..Я at 0xC0..0xDF, а..я at 0xE0..0xFF.
    for (int i = 0; i < 32; ++i) {
        QCOMPARE(codepage::fold(0xC0 + i), codepage::fold(0xE0 + i));
        if (i > 0)
            QVERIFY(codepage::fold(0xC0 + i) != codepage::fold(0xC0 + i - 1));
    }
    QCOMPARE(codepage::fold(0xA8), codepage::fold(0xB8)); // Ё ё
    QCOMPARE(codepage::fold(0xAF), codepage::fold(0xBF)); // Ї ї
    QCOMPARE(codepage::fold(0xA5), codepage::fold(0xB4)); // Ґ ґ
    QVERIFY(codepage::fold(0xB8) != codepage::fold(0xE5)); // ё is not е
    QVERIFY(codepage::fold('A') != codepage::fold(0xC0)); // Latin A is not Cyrillic А
    QCOMPARE(codepage::fold('Z'), codepage::fold('z'));
}

// One table for the line-file rules: the bytes of a file, the lines they load as,
// and the bytes the same list saves as.
void TestCore::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArrayList { "a", "b" }
                           << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF CR is two breaks")
        << QByteArray("a\n\rb") << QByteArrayList { "a", "", "b" } << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArrayList { "a", "", "b" }
                              << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArrayList { "a", "b" }
                             << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QByteArrayList { "a", "b" }
                             << QByteArray("a\r\nb\r\n");
    QTest::newRow("no final break")
        << QByteArray("a\r\nb") << QByteArrayList { "a", "b" } << QByteArray("a\r\nb\r\n");
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QByteArrayList { "" }
                                << QByteArray("\r\n");
    QTest::newRow("blank lines") << QByteArray("\r\n\n\r\n") << QByteArrayList { "", "", "" }
                                 << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArrayList() << QByteArray();
    QTest::newRow("NUL in a line")
        << QByteArrayLiteral("x\0y\r\nz") << QByteArrayList { "x" } << QByteArray("x\r\n");
    QTest::newRow("NUL after a break")
        << QByteArrayLiteral("x\r\n\0y\r\n") << QByteArrayList { "x" } << QByteArray("x\r\n");
    QTest::newRow("NUL between CR and LF")
        << QByteArrayLiteral("x\r\0\ny") << QByteArrayList { "x" } << QByteArray("x\r\n");
    QTest::newRow("NUL first") << QByteArrayLiteral("\0abc\r\n") << QByteArrayList()
                               << QByteArray();
    QTest::newRow("binary") << QByteArrayLiteral("MZ\x90\r\n\x03\xff\x1a\x7f\0\0\x04\r\n\xb8")
                            << QByteArrayList { "MZ\x90", "\x03\xff\x1a\x7f" }
                            << QByteArray("MZ\x90\r\n\x03\xff\x1a\x7f\r\n");
    QTest::newRow("tabs and spaces kept")
        << QByteArray(" a\t b \t\r\n\t\r\n  ") << QByteArrayList { " a\t b \t", "\t", "  " }
        << QByteArray(" a\t b \t\r\n\t\r\n  \r\n");

    QByteArray high;
    for (int b = 0x80; b < 0x100; ++b)
        high.append(char(b));
    QTest::newRow("bytes 0x80-0xFF kept")
        << high + "\r\n" + cp(QStringLiteral("Закладки"))
        << QByteArrayList { high, cp(QStringLiteral("Закладки")) }
        << high + "\r\n" + cp(QStringLiteral("Закладки")) + "\r\n";
}

void TestCore::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("in.txt"));
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    QVERIFY(writeFile(input, file));
    // Saving over a longer file must cut it.
    QVERIFY(writeFile(output, QByteArray(4096, 'z')));

    LineList list;
    list.add("earlier");
    list.load(input);
    QCOMPARE(list.lines(), lines);
    QCOMPARE(list.count(), lines.size());

    list.save(output);
    QCOMPARE(readFile(output), saved);
}

void TestCore::loadFailure_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("missing file") << QStringLiteral("missing.kvn");
    QTest::newRow("missing directory") << QStringLiteral("nowhere/pages.kvn");
    QTest::newRow("directory") << QStringLiteral("subdir");
    // Reading a pipe would wait for a writer that never comes.
    QTest::newRow("named pipe") << QStringLiteral("fifo");
}

void TestCore::loadFailure()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("subdir")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);
    const QString path = dir.filePath(name);

    LineList list;
    list.add("one");
    list.add("two");
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);

    QCOMPARE(failureOf([&] { list.load(path); }), QStringLiteral("Cannot open file ") + path);
    QCOMPARE(list.lines(), (QByteArrayList { "one", "two" }));
    QCOMPARE(resets.count(), 0);
}

namespace {

// Loads the readable file, then the one the child may not read.
const ChildRole loadUnreadable("load unreadable", [](const QJsonObject &request) {
    const QString readable = request[QLatin1String("readable")].toString();
    const QString secret = request[QLatin1String("secret")].toString();
    if (::access(QFile::encodeName(secret).constData(), R_OK) == 0)
        return QJsonObject { { "skip",
                               "this user reads files of mode 000 (a capability?), so no file "
                               "is unreadable" } };
    LineList list;
    // The readable file proves that the directory is within reach.
    list.load(readable);
    return QJsonObject { { "failure", failureOf([&] { list.load(secret); }) },
                         { "first", QString::fromLatin1(list.get(0)) } };
});

} // namespace

void TestCore::loadUnreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(openUp(dir, 0755));
    const QString readable = dir.filePath(QStringLiteral("readable.kvn"));
    const QString secret = dir.filePath(QStringLiteral("secret.kvn"));
    QVERIFY(writeFile(readable, "visible\r\n"));
    QVERIFY(writeFile(secret, "hidden\r\n"));
    QVERIFY(
        QFile::setPermissions(readable, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(secret, QFileDevice::Permissions()));

    const ChildRun run =
        loadUnreadable.run({ { "readable", readable }, { "secret", secret } }, ChildUser::Nobody);
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["failure"].toString(), QStringLiteral("Cannot open file ") + secret);
    QCOMPARE(run.report["first"].toString(), QStringLiteral("visible"));
}

void TestCore::loadLargeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.kvn"));

    QByteArray data;
    data.reserve(52 * 1024 * 1024 + 64);
    qsizetype lines = 0;
    while (data.size() < 50 * 1024 * 1024) {
        data += "http://www.example.ru/catalogue/item?id=" + QByteArray::number(lines) + "\r\n";
        ++lines;
    }
    QVERIFY(writeFile(path, data));

    LineList list;
    list.load(path);
    QCOMPARE(list.count(), lines);
    QCOMPARE(list.get(0), QByteArray("http://www.example.ru/catalogue/item?id=0"));
    QCOMPARE(list.get(lines / 2),
             "http://www.example.ru/catalogue/item?id=" + QByteArray::number(lines / 2));
    QCOMPARE(list.get(lines - 1),
             "http://www.example.ru/catalogue/item?id=" + QByteArray::number(lines - 1));
}

void TestCore::saveEmptyListTruncatesToZeroBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.kvn"));
    QVERIFY(writeFile(path, "old\r\nlines\r\n"));

    LineList().save(path);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(entriesOf(dir.path()), QStringList { QStringLiteral("pages.kvn") });
}

void TestCore::saveFailure_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("missing directory") << QStringLiteral("nowhere/pages.kvn");
    QTest::newRow("directory") << QStringLiteral("subdir");
    QTest::newRow("below a file") << QStringLiteral("file/pages.kvn");
}

void TestCore::saveFailure()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("subdir")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), "kept\r\n"));
    const QString path = dir.filePath(name);
    const QStringList before = entriesOf(dir.path());

    LineList list;
    list.add("line");
    QCOMPARE(failureOf([&] { list.save(path); }), QStringLiteral("Cannot create file ") + path);
    QCOMPARE(entriesOf(dir.path()), before);
    QVERIFY(entriesOf(dir.filePath(QStringLiteral("subdir"))).isEmpty());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("file"))), QByteArray("kept\r\n"));
}

void TestCore::saveFailsWhenTheDiskFills_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("limit");

    // A large block goes straight to the file; a small one waits in the buffer until commit.
    QTest::newRow("large write") << 4000 << 8192;
    QTest::newRow("small write, fails on commit") << 40 << 256;
}

namespace {

// Saves a list of so many lines with the file size limited as given.
const ChildRole saveLimited("save limited", [](const QJsonObject &request) {
    LineList list;
    for (int i = 0; i < request[QLatin1String("lines")].toInt(); ++i)
        list.add("http://www.example.ru/page/" + QByteArray::number(i));
    if (!limitFileSize(rlim_t(request[QLatin1String("limit")].toInt())))
        return QJsonObject { { "failure", "(cannot limit the file size)" } };
    return QJsonObject {
        { "failure", failureOf([&] { list.save(request[QLatin1String("path")].toString()); }) }
    };
});

} // namespace

void TestCore::saveFailsWhenTheDiskFills()
{
    QFETCH(int, lines);
    QFETCH(int, limit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.kvn"));
    const QByteArray earlier = "http://earlier.ru/\r\n" + cp(QStringLiteral("Старая закладка\r\n"));
    QVERIFY(writeFile(path, earlier));

    // The file-size limit makes the write fail the way a full disk does.
    const ChildRun run =
        saveLimited.run({ { "path", path }, { "lines", lines }, { "limit", limit } });
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["failure"].toString(), QStringLiteral("Stream write error"));
    QCOMPARE(readFile(path), earlier);
    QCOMPARE(entriesOf(dir.path()), QStringList { QStringLiteral("pages.kvn") });
}

namespace {

// Saves to a file the child may read but not write, and for comparison to a new one.
const ChildRole saveReadOnly("save read-only", [](const QJsonObject &request) {
    const QString path = request[QLatin1String("path")].toString();
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return QJsonObject { { "skip", "this user writes read-only files (a capability?)" } };
    LineList list;
    list.add("new");
    const QString control =
        failureOf([&] { list.save(request[QLatin1String("other")].toString()); });
    return QJsonObject { { "control", control },
                         { "failure", failureOf([&] { list.save(path); }) } };
});

} // namespace

void TestCore::saveKeepsReadOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Anyone may create files here, so only the file's own mode can stop the save.
    QVERIFY(openUp(dir, 0777));
    const QString path = dir.filePath(QStringLiteral("pages.kvn"));
    const QString other = dir.filePath(QStringLiteral("other.kvn"));
    QVERIFY(writeFile(path, "old\r\n"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const ChildRun run =
        saveReadOnly.run({ { "path", path }, { "other", other } }, ChildUser::Nobody);
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["control"].toString(), QStringLiteral("(no failure)"));
    QCOMPARE(run.report["failure"].toString(), QStringLiteral("Cannot create file ") + path);
    QCOMPARE(readFile(path), QByteArray("old\r\n"));
    QCOMPARE(readFile(other), QByteArray("new\r\n"));
    QCOMPARE(entriesOf(dir.path()),
             (QStringList { QStringLiteral("other.kvn"), QStringLiteral("pages.kvn") }));
}

void TestCore::directWriteInReadOnlyFolder_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit"); // 0: no file-size limit
    QTest::addColumn<QString>("failure");

    const QString writeError = QStringLiteral("Stream write error");
    QTest::newRow("saved") << 20000 << 0 << QStringLiteral("(no failure)");
    // A large block goes straight to the file; a small one waits in the buffer until the flush.
    QTest::newRow("disk fills, large write") << 20000 << 8192 << writeError;
    QTest::newRow("disk fills, small write") << 1000 << 256 << writeError;
}

namespace {

// Writes text over the writable file in a folder the child may not write, with the file
// size limited when a limit is given.
const ChildRole writeInPlace("write in place", [](const QJsonObject &request) {
    const QString path = request[QLatin1String("path")].toString();
    const QString dir = request[QLatin1String("dir")].toString();
    const int limit = request[QLatin1String("limit")].toInt();
    if (::access(QFile::encodeName(dir).constData(), W_OK) == 0)
        return QJsonObject { { "skip", "this user writes read-only folders (a capability?)" } };
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QJsonObject { { "failure", "(file not writable)" } };
    if (limit > 0 && !limitFileSize(rlim_t(limit)))
        return QJsonObject { { "failure", "(cannot limit the file size)" } };
    const QByteArray text = request[QLatin1String("text")].toString().toLatin1();
    return QJsonObject { { "failure", failureOf([&] {
                               kelvane::writeFileContents(path, text,
                                                          kelvane::WriteMode::AllowDirectWrite);
                           }) } };
});

} // namespace

// No temporary file can be made in a read-only folder, so the writable file in it is
// written in place; a failed write must still leave the earlier text on disk.
void TestCore::directWriteInReadOnlyFolder()
{
    QFETCH(int, size);
    QFETCH(int, limit);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    const QByteArray earlier = cp(QStringLiteral("Старый текст\r\nвторая строка\r\n"));
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += "new line " + QByteArray::number(i) + "\r\n";
    QVERIFY(writeFile(path, earlier));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    QVERIFY(openUp(dir, 0555));
    const auto reopen = qScopeGuard([&] { openUp(dir, 0700); });

    const ChildRun run = writeInPlace.run({ { "dir", dir.path() },
                                            { "path", path },
                                            { "text", QString::fromLatin1(text) },
                                            { "limit", limit } },
                                          ChildUser::Nobody);
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(run.report["failure"].toString(), failure);
    QCOMPARE(readFile(path), limit > 0 ? earlier : text);
    QCOMPARE(entriesOf(dir.path()), QStringList { QStringLiteral("notes.txt") });
}

void TestCore::getOutOfBounds_data()
{
    QTest::addColumn<qsizetype>("index");

    QTest::newRow("-1") << qsizetype(-1);
    QTest::newRow("count") << qsizetype(3);
    QTest::newRow("5") << qsizetype(5);
}

void TestCore::getOutOfBounds()
{
    QFETCH(qsizetype, index);

    LineList list;
    filled(list, { "a", "b", "c" });
    QCOMPARE(list.get(2), QByteArray("c"));
    QCOMPARE(failureOf([&] { list.get(index); }),
             QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TestCore::remove_data()
{
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<QByteArrayList>("after");

    QTest::newRow("first") << qsizetype(0) << QByteArrayList { "b", "c" };
    QTest::newRow("last") << qsizetype(2) << QByteArrayList { "a", "b" };
    QTest::newRow("-1 does nothing") << qsizetype(-1) << QByteArrayList { "a", "b", "c" };
    QTest::newRow("count does nothing") << qsizetype(3) << QByteArrayList { "a", "b", "c" };
}

void TestCore::remove()
{
    QFETCH(qsizetype, index);
    QFETCH(QByteArrayList, after);

    LineList list;
    filled(list, { "a", "b", "c" });
    list.remove(index);
    QCOMPARE(list.lines(), after);
}

void TestCore::capacity()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("three.kvn"));
    QVERIFY(writeFile(path, "1\r\n2\r\n3\r\n"));

    LineList list;
    list.setCapacity(2);
    filled(list, { "a", "b" });
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QCOMPARE(failureOf([&] { list.add("c"); }), QStringLiteral("Unable to insert a line"));
    QCOMPARE(failureOf([&] { list.load(path); }), QStringLiteral("Unable to insert a line"));
    QCOMPARE(list.lines(), (QByteArrayList { "a", "b" }));
    QCOMPARE(inserted.count(), 0);
}

void TestCore::find_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("index");

    const QByteArrayList abc { "x", "Abc", "y" };
    QTest::newRow("case ignored") << abc << QByteArray("aBC") << qsizetype(1);
    QTest::newRow("exact") << abc << QByteArray("Abc") << qsizetype(1);
    QTest::newRow("trailing space") << abc << QByteArray("Abc ") << qsizetype(-1);
    QTest::newRow("prefix") << abc << QByteArray("Ab") << qsizetype(-1);
    QTest::newRow("first of two") << QByteArrayList { "x", "ABC", "abc" } << QByteArray("abc")
                                  << qsizetype(1);
    QTest::newRow("empty line") << QByteArrayList { "x", "", "" } << QByteArray() << qsizetype(1);
    QTest::newRow("none") << abc << QByteArray("z") << qsizetype(-1);
    QTest::newRow("Cyrillic case ignored") << QByteArrayList { "x", cp(QStringLiteral("Привет")) }
                                           << cp(QStringLiteral("пРИВЕТ")) << qsizetype(1);
    QTest::newRow("Ё and ё") << QByteArrayList { cp(QStringLiteral("Ёлка")) }
                             << cp(QStringLiteral("ёЛКА")) << qsizetype(0);
    QTest::newRow("ё is not е") << QByteArrayList { cp(QStringLiteral("ёлка")) }
                                << cp(QStringLiteral("елка")) << qsizetype(-1);
    QTest::newRow("Latin A is not Cyrillic А")
        << QByteArrayList { "A" } << cp(QStringLiteral("А")) << qsizetype(-1);
}

void TestCore::find()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, index);

    LineList list;
    QCOMPARE(filled(list, lines).find(text), index);
}

void TestCore::valueOf_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("after the first =") << QByteArrayList { "[main]", "HomePage=a=b" }
                                       << QByteArray("homepage") << QByteArray("a=b");
    QTest::newRow("no =") << QByteArrayList { "homepage" } << QByteArray("homepage")
                          << QByteArray();
    QTest::newRow("line without = skipped")
        << QByteArrayList { "homepage", "homepage=x" } << QByteArray("homepage") << QByteArray("x");
    QTest::newRow("space before =")
        << QByteArrayList { "homepage =x" } << QByteArray("homepage") << QByteArray();
    QTest::newRow("value not trimmed")
        << QByteArrayList { "showcaptions= 0 " } << QByteArray("showcaptions") << QByteArray(" 0 ");
    QTest::newRow("first of two wins") << QByteArrayList { "homepage=one", "HOMEPAGE=two" }
                                       << QByteArray("homepage") << QByteArray("one");
    QTest::newRow("empty value") << QByteArrayList { "homepage=", "homepage=late" }
                                 << QByteArray("homepage") << QByteArray();
    QTest::newRow("name is a prefix")
        << QByteArrayList { "home=x", "homepages=y" } << QByteArray("homepage") << QByteArray();
    // The line's name ends at its first "=", so a name holding "=" never matches.
    QTest::newRow("name holding =")
        << QByteArrayList { "a=b=c" } << QByteArray("a=b") << QByteArray();
    QTest::newRow("Cyrillic name")
        << QByteArrayList { cp(QStringLiteral("Адрес=http://я.рф")) } << cp(QStringLiteral("аДРЕС"))
        << cp(QStringLiteral("http://я.рф"));
    QTest::newRow("empty list") << QByteArrayList() << QByteArray("homepage") << QByteArray();
}

void TestCore::valueOf()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);

    LineList list;
    QCOMPARE(filled(list, lines).valueOf(name), value);
}

// Russian collation puts Cyrillic before Latin, ignores case at this strength
// and keeps е and ё apart.
void TestCore::sortedAdd_data()
{
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<QByteArrayList>("sorted");
    QTest::addColumn<qsizetype>("lastIndex"); // where the last line went

    QTest::newRow("Latin and Cyrillic")
        << QByteArrayList { "zebra", cp(QStringLiteral("Банан")), "abc",
                            cp(QStringLiteral("яблоко")) }
        << QByteArrayList { cp(QStringLiteral("Банан")), cp(QStringLiteral("яблоко")), "abc",
                            "zebra" }
        << qsizetype(1);
    QTest::newRow("case ignored") << QByteArrayList { "ABD", "Abe", "abc" }
                                  << QByteArrayList { "abc", "ABD", "Abe" } << qsizetype(0);
    QTest::newRow("Cyrillic case ignored")
        << QByteArrayList { cp(QStringLiteral("ЯБЛОКО")), cp(QStringLiteral("Вишня")),
                            cp(QStringLiteral("банан")) }
        << QByteArrayList { cp(QStringLiteral("банан")), cp(QStringLiteral("Вишня")),
                            cp(QStringLiteral("ЯБЛОКО")) }
        << qsizetype(0);
    QTest::newRow("е before ё before ж")
        << QByteArrayList { cp(QStringLiteral("жук")), cp(QStringLiteral("ёж")),
                            cp(QStringLiteral("еж")) }
        << QByteArrayList { cp(QStringLiteral("еж")), cp(QStringLiteral("ёж")),
                            cp(QStringLiteral("жук")) }
        << qsizetype(0);
    // Equal lines stand side by side, each new one after the others.
    QTest::newRow("equal lines") << QByteArrayList { "abc", "b", "ABC", "a", "Abc" }
                                 << QByteArrayList { "a", "abc", "ABC", "Abc", "b" }
                                 << qsizetype(3);
}

void TestCore::sortedAdd()
{
    QFETCH(QByteArrayList, added);
    QFETCH(QByteArrayList, sorted);
    QFETCH(qsizetype, lastIndex);

    LineList list(LineList::Order::Sorted);
    qsizetype at = -1;
    for (const QByteArray &line : added)
        at = list.add(line);
    QCOMPARE(list.lines(), sorted);
    QCOMPARE(at, lastIndex);
}

namespace {

// The lines as a sorted list orders them, in a process of the locale the parent gave it,
// with the program's Russian default locale set.
const ChildRole sortLines("sort lines", [](const QJsonObject &request) {
    QCoreApplication app(childArgc(), childArgv());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    LineList list(LineList::Order::Sorted);
    for (const QString &line : stringsOf(request[QLatin1String("lines")]))
        list.add(cp(line));
    QStringList sorted;
    for (const QByteArray &line : list.lines())
        sorted << codepage::decode(line);
    return QJsonObject { { "sorted", QJsonArray::fromStringList(sorted) } };
});

// Environment variables set for as long as it lives; an empty value unsets one.
class EnvironmentChange
{
public:
    explicit EnvironmentChange(const QList<std::pair<const char *, QByteArray>> &changes)
    {
        for (const auto &[name, value] : changes) {
            m_previous.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~EnvironmentChange()
    {
        for (const Previous &p : m_previous) {
            if (p.set)
                qputenv(p.name, p.value);
            else
                qunsetenv(p.name);
        }
    }
    EnvironmentChange(const EnvironmentChange &) = delete;
    EnvironmentChange &operator=(const EnvironmentChange &) = delete;

private:
    struct Previous
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<Previous> m_previous;
};

} // namespace

// The program sets Russian as its default locale, which a default-made collator would
// follow: the bookmarks must keep the order of the user's own locale. The system locale
// is read once, as a process starts, so each case runs in a child of its own.
void TestCore::sortOrderIsTheSystems_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("collate");
    QTest::addColumn<QStringList>("sorted");

    // C.UTF-8 orders by code point, letter case aside: Latin first, ё after я.
    const QStringList byCodePoint { "abc", "Abd", "zebra", "Банан", "яблоко", "ёлка" };
    // Russian puts Cyrillic first, ё after е.
    const QStringList russian { "Банан", "ёлка", "яблоко", "abc", "Abd", "zebra" };
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray()
                             << byCodePoint;
    QTest::newRow("ru_RU.UTF-8") << QByteArray("ru_RU.UTF-8") << QByteArray("ru_RU.UTF-8")
                                 << QByteArray() << russian;
    QTest::newRow("LANG ru_RU.UTF-8 alone")
        << QByteArray("ru_RU.UTF-8") << QByteArray() << QByteArray() << russian;
    // The collation is the user's choice of its own.
    QTest::newRow("C.UTF-8, collation ru_RU.UTF-8")
        << QByteArray("C.UTF-8") << QByteArray() << QByteArray("ru_RU.UTF-8") << russian;
    QTest::newRow("ru_RU.UTF-8, collation C.UTF-8")
        << QByteArray("ru_RU.UTF-8") << QByteArray() << QByteArray("C.UTF-8") << byCodePoint;
}

void TestCore::sortOrderIsTheSystems()
{
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, collate);
    QFETCH(QStringList, sorted);

    const EnvironmentChange environment(
        { { "LANG", lang }, { "LC_ALL", all }, { "LC_COLLATE", collate } });
    const QStringList added { "zebra", "Банан", "abc", "ёлка", "яблоко", "Abd" };
    const ChildRun run = sortLines.run({ { "lines", QJsonArray::fromStringList(added) } });
    KELVANE_VERIFY_CHILD(run);
    QCOMPARE(stringsOf(run.report["sorted"]), sorted);
}

// The history and the bookmarks keep one line of each address: every line equal
// to the new one, whatever its letter case, goes before it is added.
void TestCore::addReplacing_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<qsizetype>("index");

    QTest::newRow("every equal line goes, the new one last")
        << false << QByteArrayList { "abc", "x", "ABC", "y", "Abc" } << QByteArray("aBc")
        << QByteArrayList { "x", "y", "aBc" } << qsizetype(2);
    QTest::newRow("adjacent equal lines")
        << false << QByteArrayList { "a", "a", "A", "b" } << QByteArray("a")
        << QByteArrayList { "b", "a" } << qsizetype(1);
    QTest::newRow("nothing equal") << false << QByteArrayList { "x" } << QByteArray("abc ")
                                   << QByteArrayList { "x", "abc " } << qsizetype(1);
    QTest::newRow("empty lines") << false << QByteArrayList { "", "x", "" } << QByteArray()
                                 << QByteArrayList { "x", "" } << qsizetype(1);
    QTest::newRow("Cyrillic, sorted")
        << true << QByteArrayList { cp(QStringLiteral("ёлка")), cp(QStringLiteral("ЁЛКА")), "abc" }
        << cp(QStringLiteral("Ёлка")) << QByteArrayList { cp(QStringLiteral("Ёлка")), "abc" }
        << qsizetype(0);
    QTest::newRow("ё is not е") << true << QByteArrayList { cp(QStringLiteral("елка")) }
                                << cp(QStringLiteral("ёлка"))
                                << QByteArrayList { cp(QStringLiteral("елка")),
                                                    cp(QStringLiteral("ёлка")) }
                                << qsizetype(1);
}

void TestCore::addReplacing()
{
    QFETCH(bool, sorted);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, after);
    QFETCH(qsizetype, index);

    LineList list(sorted ? LineList::Order::Sorted : LineList::Order::Unsorted);
    for (const QByteArray &l : lines)
        list.add(l);
    QCOMPARE(list.addReplacing(line), index);
    QCOMPARE(list.lines(), after);
}

void TestCore::sortedLoad_data()
{
    QTest::addColumn<QByteArrayList>("file");
    QTest::addColumn<QByteArrayList>("sorted");

    QTest::newRow("unsorted file")
        << QByteArrayList { "b", "ABC", cp(QStringLiteral("Банан")), "abc", "a" }
        << QByteArrayList { cp(QStringLiteral("Банан")), "a", "ABC", "abc", "b" };
    QTest::newRow("unsorted, equal lines in file order")
        << QByteArrayList { "b", "abc", "ABC" } << QByteArrayList { "abc", "ABC", "b" };
    QTest::newRow("file in order kept exactly")
        << QByteArrayList { cp(QStringLiteral("Банан")), "Abc", "abc", "ABC", "b" }
        << QByteArrayList { cp(QStringLiteral("Банан")), "Abc", "abc", "ABC", "b" };
    QTest::newRow("in order, other case order")
        << QByteArrayList { "abc", "ABC", "Abc" } << QByteArrayList { "abc", "ABC", "Abc" };
    QTest::newRow("duplicates kept")
        << QByteArrayList { "b", "a", "b", "a" } << QByteArrayList { "a", "a", "b", "b" };
}

void TestCore::sortedLoad()
{
    QFETCH(QByteArrayList, file);
    QFETCH(QByteArrayList, sorted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.kvn"));
    QByteArray bytes;
    for (const QByteArray &line : file)
        bytes += line + "\r\n";
    QVERIFY(writeFile(path, bytes));

    LineList list(LineList::Order::Sorted);
    list.load(path);
    QCOMPARE(list.lines(), sorted);
}

void TestCore::sortedListSurvivesSaveAndLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.kvn"));
    QVERIFY(writeFile(path, "http://b.ru/\r\nhttp://A.ru/\r\n" + cp(QStringLiteral("Ёлка\r\n"))));

    LineList list(LineList::Order::Sorted);
    list.load(path);
    list.add("http://a.ru/");
    list.add(cp(QStringLiteral("ёлка")));
    list.save(path);
    QCOMPARE(readFile(path),
             cp(QStringLiteral("Ёлка\r\nёлка\r\n"))
                 + "http://A.ru/\r\nhttp://a.ru/\r\nhttp://b.ru/\r\n");

    LineList again(LineList::Order::Sorted);
    again.load(path);
    QCOMPARE(again.lines(), list.lines());
}

namespace {

// A sorted list that loaded the lines before, then loads the lines after, each a file of its
// own; the lines it then holds. In a process of the locale the parent gave it.
QStringList reloaded(const QStringList &before, const QStringList &after)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("before.kvn"));
    const QString second = dir.filePath(QStringLiteral("after.kvn"));
    QByteArrayList bytes;
    for (const QString &line : before)
        bytes << cp(line);
    QByteArrayList afterBytes;
    for (const QString &line : after)
        afterBytes << cp(line);
    if (!dir.isValid() || !writeFile(first, LineList::joinLines(bytes))
        || !writeFile(second, LineList::joinLines(afterBytes)))
        return { QStringLiteral("(cannot write the files)") };
    LineList list(LineList::Order::Sorted);
    list.load(first);
    list.load(second);
    QStringList shown;
    for (const QByteArray &line : list.lines())
        shown << codepage::decode(line);
    return shown;
}

const ChildRole reloadLines("reload lines", [](const QJsonObject &request) {
    QCoreApplication app(childArgc(), childArgv());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return QJsonObject { { "lines",
                           QJsonArray::fromStringList(
                               reloaded(stringsOf(request[QLatin1String("before")]),
                                        stringsOf(request[QLatin1String("after")]))) } };
});

} // namespace

// A list that loads its file again finds most of the lines it holds, in the order it holds
// them: what it then shows is what a list loading the file for the first time shows.
void TestCore::sortedReloadGivesWhatALoadGives_data()
{
    QTest::addColumn<QByteArray>("collate"); // empty: this test's Russian
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("shown");

    const QStringList inOrder { "Банан", "a", "b", "c", "d", "e", "f" };
    QTest::newRow("a line added") << QByteArray() << QStringList { "Банан", "a", "c" }
                                  << QStringList { "Банан", "a", "b", "c" }
                                  << QStringList { "Банан", "a", "b", "c" };
    QTest::newRow("a line gone") << QByteArray() << inOrder.first(4)
                                 << QStringList { "Банан", "b", "c" }
                                 << QStringList { "Банан", "b", "c" };
    QTest::newRow("lines gone in a row")
        << QByteArray() << inOrder << QStringList { "Банан", "e", "f" }
        << QStringList { "Банан", "e", "f" };
    QTest::newRow("two lines swapped")
        << QByteArray() << inOrder.first(5) << QStringList { "Банан", "a", "c", "b", "d" }
        << inOrder.first(5);
    QTest::newRow("a line moved to the end")
        << QByteArray() << QStringList { "b", "c", "d" } << QStringList { "b", "c", "d", "a" }
        << QStringList { "a", "b", "c", "d" };
    // Equal lines in the file's order, whichever order the list held them in.
    QTest::newRow("equal lines in another order")
        << QByteArray() << QStringList { "abc", "ABC", "b" } << QStringList { "ABC", "abc", "b" }
        << QStringList { "ABC", "abc", "b" };
    QTest::newRow("the list sorted from a file out of order")
        << QByteArray() << QStringList { "d", "Банан", "b" }
        << QStringList { "Банан", "b", "c", "d" } << QStringList { "Банан", "b", "c", "d" };
    // The C locale sorts by code point yet compares ignoring case: the list it sorted is
    // no order its comparison knows, and tells nothing of the order of the file.
    QTest::newRow("C.UTF-8, the list sorted from a file out of order")
        << QByteArray("C.UTF-8") << QStringList { "b", "A", "a", "B" }
        << QStringList { "A", "B", "a", "b", "C" } << QStringList { "A", "B", "C", "a", "b" };
}

void TestCore::sortedReloadGivesWhatALoadGives()
{
    QFETCH(QByteArray, collate);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, shown);

    if (collate.isEmpty()) {
        QCOMPARE(reloaded({}, after), shown);
        QCOMPARE(reloaded(before, after), shown);
        return;
    }
    const EnvironmentChange environment({ { "LC_ALL", collate }, { "LC_COLLATE", collate } });
    for (const QStringList &held : { QStringList(), before }) {
        const ChildRun run = reloadLines.run({ { "before", QJsonArray::fromStringList(held) },
                                               { "after", QJsonArray::fromStringList(after) } });
        KELVANE_VERIFY_CHILD(run);
        QCOMPARE(stringsOf(run.report["lines"]), shown);
    }
}

void TestCore::modelFollowsTheList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.kvn"));
    QVERIFY(writeFile(path, cp(QStringLiteral("Привет\r\nмир\r\nhttp://x.ru/\r\n"))));

    LineList list(LineList::Order::Sorted);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    list.load(path);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.index(0).data().toString(), QStringLiteral("мир"));
    QCOMPARE(list.index(1).data().toString(), QStringLiteral("Привет"));
    QCOMPARE(list.index(2).data(Qt::DisplayRole).toString(), QStringLiteral("http://x.ru/"));

    list.add(cp(QStringLiteral("Новость")));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(list.index(1).data().toString(), QStringLiteral("Новость"));

    LineList history;
    QAbstractItemModelTester historyTester(&history,
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy appended(&history, &QAbstractItemModel::rowsInserted);
    filled(history, { "b", "a" });
    QCOMPARE(appended.count(), 2);
    QCOMPARE(appended.at(1).at(1).toInt(), 1);
    QCOMPARE(history.index(1).data().toString(), QStringLiteral("a"));

    QSignalSpy removed(&history, &QAbstractItemModel::rowsRemoved);
    history.remove(0);
    history.remove(5);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(history.rowCount(), 1);
    history.clear();
    QCOMPARE(history.rowCount(), 0);
}

void TestCore::sandboxSwitch_data()
{
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QVariant>("flags"); // a string, or nothing when unset
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("off");

    const QString self = QStringLiteral("/usr/bin/kelvane");
    QTest::newRow("nothing") << false << QVariant() << QStringList { self } << false;
    QTest::newRow("variable") << true << QVariant() << QStringList { self } << true;
    QTest::newRow("variable, flags saying nothing")
        << true << QVariant(QString()) << QStringList { self } << true;
    QTest::newRow("flags") << false << QVariant(QStringLiteral("--lang=ru --no-sandbox"))
                           << QStringList { self } << true;
    QTest::newRow("flags, one dash")
        << false << QVariant(QStringLiteral("-no-sandbox")) << QStringList { self } << true;
    QTest::newRow("flags, with a value")
        << false << QVariant(QStringLiteral("--no-sandbox=1")) << QStringList { self } << true;
    QTest::newRow("flags, a longer name")
        << false << QVariant(QStringLiteral("--no-sandboxes")) << QStringList { self } << false;
    QTest::newRow("flags, after the end of switches")
        << false << QVariant(QStringLiteral("-- --no-sandbox")) << QStringList { self } << false;
    QTest::newRow("flags hide the arguments")
        << false << QVariant(QStringLiteral("--lang=ru"))
        << QStringList { self, QStringLiteral("--no-sandbox") } << false;
    QTest::newRow("argument") << false << QVariant()
                              << QStringList { self, QStringLiteral("--no-sandbox") } << true;
    QTest::newRow("program named so")
        << false << QVariant() << QStringList { QStringLiteral("--no-sandbox") } << false;
    QTest::newRow("a file of that name")
        << false << QVariant() << QStringList { self, QStringLiteral("no-sandbox") } << false;
}

void TestCore::sandboxSwitch()
{
    QFETCH(bool, variable);
    QFETCH(QVariant, flags);
    QFETCH(QStringList, arguments);
    QFETCH(bool, off);
    const std::optional<QString> given =
        flags.isValid() ? std::optional<QString>(flags.toString()) : std::nullopt;
    QCOMPARE(kelvane::sandboxSwitchedOff(variable, given, arguments), off);
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
