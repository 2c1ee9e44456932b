#include "core/downloadgate.h"
#include "core/downloadname.h"
#include "core/savefile.h"
#include "core/useractivation.h"

#include <QtTest>

#include <cerrno>

#include <sys/stat.h>

using namespace kelvane;

// The download rules alone: the name a page's suggestion is offered under, how sizes and
// failures are written, the names a download leaves while it runs, when a page's
// downloads are asked about and when they are the user's, and how a finished one is put
// where the user said, with no engine and no window.
class TestDownloadRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileName_data();
    void fileName();
    void sizeText_data();
    void sizeText();
    void failureText_data();
    void failureText();
    void partialNames_data();
    void partialNames();
    void gate_data();
    void gate();
    void usersAct_data();
    void usersAct();
    void moveReplacing_data();
    void moveReplacing();
};

void TestDownloadRules::fileName_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "data.bin"
                           << "data.bin";
    QTest::newRow("cyrillic") << "отчёт за год.pdf"
                              << "отчёт за год.pdf";
    QTest::newRow("outside the basic plane") << "😀.png"
                                             << "😀.png";
    QTest::newRow("up and into a folder") << "../.config/autostart/evil.desktop"
                                          << "evil.desktop";
    QTest::newRow("absolute path") << "/etc/cron.d/evil"
                                   << "evil";
    QTest::newRow("backslashes") << "..\\..\\Windows\\evil.exe"
                                 << "evil.exe";
    QTest::newRow("ends with a separator") << "a/folder/"
                                           << "folder";
    QTest::newRow("hidden file") << ".bashrc"
                                 << "bashrc";
    QTest::newRow("dots and blanks first") << " . ..profile "
                                           << "profile";
    QTest::newRow("..") << ".."
                        << "download";
    QTest::newRow(".") << "."
                       << "download";
    QTest::newRow("/") << "/"
                       << "download";
    QTest::newRow("empty") << ""
                           << "download";
    QTest::newRow("only dots and separators") << "../../.."
                                              << "download";
    QTest::newRow("control characters")
        << QStringLiteral("a\nb\r\tc\x01\x7f\u2028.txt") << "abc.txt";
    QTest::newRow("separator behind a NUL") << QString::fromUtf16(u"..\0/evil", 8) << "evil";
    QTest::newRow("right-to-left override")
        << QStringLiteral("invoice\u202Egpj.exe") << "invoicegpj.exe";
    QTest::newRow("half a character")
        << QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xDE00) << "x";

    // Cut to 240 bytes of UTF-8, never inside a character, the extension kept.
    QTest::newRow("240 bytes stay") << QString(240, u'a') << QString(240, u'a');
    QTest::newRow("1,000 characters") << QString(1000, u'a') << QString(240, u'a');
    QTest::newRow("1,000 characters with an extension") << QString(996, u'a')
            + QStringLiteral(".txt") << QString(236, u'a') + QStringLiteral(".txt");
    QTest::newRow("1,000 cyrillic") << QString(996, u'ж') + QStringLiteral(".txt")
                                    << QString(118, u'ж') + QStringLiteral(".txt");
    QTest::newRow("1,000 of three bytes") << QString(996, u'中') + QStringLiteral(".txt")
                                          << QString(78, u'中') + QStringLiteral(".txt");
    QString emoji;
    for (int i = 0; i < 500; ++i)
        emoji += QStringLiteral("😀");
    QTest::newRow("500 of four bytes") << emoji << emoji.left(120);
    QTest::newRow("an extension that is most of the name")
        << QStringLiteral("a.") + QString(1000, u'b') << QStringLiteral("a.") + QString(238, u'b');
    QTest::newRow("1,000 with the blank at the cut")
        << QString(239, u'a') + QString(761, u' ') + QStringLiteral("b") << QString(239, u'a');
    QTest::newRow("1,000 in the last of many components")
        << QStringLiteral("../../") + QString(1000, u'a') + QStringLiteral(".txt")
        << QString(236, u'a') + QStringLiteral(".txt");
}

void TestDownloadRules::fileName()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expected);
    const QString name = downloadFileName(suggested);
    QCOMPARE(name, expected);
    // What any name offered holds to, whatever was suggested.
    QVERIFY(name.toUtf8().size() <= maxDownloadNameBytes);
    QVERIFY(!name.contains(u'/') && !name.contains(u'\\'));
    QVERIFY(!name.startsWith(u'.'));
    QCOMPARE(downloadFileName(name), name);
}

void TestDownloadRules::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << "0 байт";
    QTest::newRow("1") << qint64(1) << "1 байт";
    QTest::newRow("2") << qint64(2) << "2 байта";
    QTest::newRow("4") << qint64(4) << "4 байта";
    QTest::newRow("5") << qint64(5) << "5 байт";
    QTest::newRow("12") << qint64(12) << "12 байт";
    QTest::newRow("22") << qint64(22) << "22 байта";
    QTest::newRow("1023") << qint64(1023) << "1023 байта";
    QTest::newRow("1 KiB") << qint64(1024) << "1,0 КБ";
    QTest::newRow("1.5 KiB") << qint64(1536) << "1,5 КБ";
    QTest::newRow("a byte short of 1 MiB") << qint64(1048575) << "1,0 МБ";
    QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << "3,0 ГБ";
}

void TestDownloadRules::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(downloadSizeText(bytes), expected);
}

void TestDownloadRules::failureText_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no space") << 3 << "на диске нет места";
    QTest::newRow("no right to write") << 2 << "нет прав на запись в эту папку";
    QTest::newRow("network") << 20 << "сбой сети";
    QTest::newRow("cancelled") << 40 << "отменено";
    // Numbers the engine gives without naming them.
    QTest::newRow("cannot resume") << 31 << "сервер не может продолжить загрузку с места обрыва";
    QTest::newRow("cut short") << 38 << "сервер передал файл не полностью";
    QTest::newRow("redirected elsewhere") << 39 << "сервер перенаправил загрузку на другой сайт";
    QTest::newRow("program ended") << 41 << "программа закрыта";
    QTest::newRow("crash") << 50 << "сбой программы";
    QTest::newRow("no reason") << 0 << "неизвестная ошибка";
    QTest::newRow("a gap between the numbers") << 4 << "неизвестная ошибка";
    QTest::newRow("a number from a later engine") << 99 << "неизвестная ошибка";
    QTest::newRow("negative") << -1 << "неизвестная ошибка";
}

void TestDownloadRules::failureText()
{
    QFETCH(int, reason);
    QFETCH(QString, expected);
    QCOMPARE(downloadFailureText(reason), expected);
}

void TestDownloadRules::partialNames_data()
{
    // The names in the order the engine tries them, which removal must all reach.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << 0 << "/home/u/Загрузки/отчёт.pdf.download";
    QTest::newRow("beside a leftover") << 1 << "/home/u/Загрузки/отчёт.pdf (1).download";
    QTest::newRow("the last the engine tries")
        << 100 << "/home/u/Загрузки/отчёт.pdf (100).download";
}

void TestDownloadRules::partialNames()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    const QStringList names = partialDownloadNames(QStringLiteral("/home/u/Загрузки/отчёт.pdf"));
    QCOMPARE(names.size(), 101);
    QCOMPARE(names.at(index), expected);
}

void TestDownloadRules::gate_data()
{
    // Steps: "d<ms>=<A|S|R>" a download of the user's at that time and the decision
    // expected (ask where to save, ask about several, refuse); "a<ms>" its question
    // answered; "yes<ms>" and "no<ms>" the answer about several; "p<ms>=<H|R>" one the page
    // started by itself (hold, refuse); "saved<ms>" and "refused<ms>" the answer to the one
    // held; "go" the user sends the page elsewhere.
    QTest::addColumn<QString>("steps");
    QTest::newRow("the second within a minute asks about several") << "d0=A a1000 d5000=S";
    QTest::newRow("a minute later it is a first again") << "d0=A a1000 d61000=A";
    QTest::newRow("the minute runs from the answer") << "d0=A a50000 d100000=S";
    QTest::newRow("while that is asked, more are dropped") << "d0=A a0 d500=S d1000=R d1500=R";
    QTest::newRow("refused while the page keeps trying")
        << "d0=A a0 d500=S no1000 d1500=R d50000=R d100000=R d150000=R";
    QTest::newRow("a quiet minute ends the refusal") << "d0=A a0 d500=S no1000 d62000=A";
    QTest::newRow("allowed, each asks where to save")
        << "d0=A a0 d500=S yes1000 d1500=A a2000 d2500=A a3000";
    QTest::newRow("a quiet minute ends the permission")
        << "d0=A a0 d500=S yes1000 d62000=A a62000 d63000=S";
    QTest::newRow("sent elsewhere, the refusal is forgotten") << "d0=A a0 d500=S no1000 go d1500=A";
    QTest::newRow("sent elsewhere, the next is a first") << "d0=A a0 go d500=A";
    QTest::newRow("the page's own: one held at a time") << "p0=H p100=R saved200 p300=H";
    QTest::newRow("refused, the page's own go for a minute")
        << "p0=H refused100 p200=R p60099=R p60100=H";
    QTest::newRow("the user's own go on meanwhile") << "p0=H d100=A a200 d300=S";
    QTest::newRow("nor do the page's own count for several") << "p0=H saved100 d200=A";
    QTest::newRow("sent elsewhere, a refused one is forgotten") << "p0=H refused100 go p200=H";
}

void TestDownloadRules::gate()
{
    QFETCH(QString, steps);
    DownloadGate gate;
    QString seen;
    QString expected;
    for (const QString &step : steps.split(u' ')) {
        if (step == QLatin1String("go")) {
            gate.reset();
        } else if (step.startsWith(u'd')) {
            const qint64 at = step.mid(1).section(u'=', 0, 0).toLongLong();
            expected += step.section(u'=', 1);
            switch (gate.request(at)) {
            case DownloadGate::Decision::Ask:
                seen += u'A';
                break;
            case DownloadGate::Decision::AskSeveral:
                seen += u'S';
                break;
            case DownloadGate::Decision::Refuse:
            case DownloadGate::Decision::Hold:
                seen += u'R';
                break;
            }
        } else if (step.startsWith(u'p')) {
            expected += step.section(u'=', 1);
            const auto decision = gate.unasked(step.mid(1).section(u'=', 0, 0).toLongLong());
            seen += decision == DownloadGate::Decision::Hold ? u'H' : u'R';
        } else if (step.startsWith(QLatin1String("saved"))) {
            gate.heldAnswered(true, step.mid(5).toLongLong());
        } else if (step.startsWith(QLatin1String("refused"))) {
            gate.heldAnswered(false, step.mid(7).toLongLong());
        } else if (step.startsWith(QLatin1String("yes"))) {
            gate.severalAnswered(true, step.mid(3).toLongLong());
        } else if (step.startsWith(QLatin1String("no"))) {
            gate.severalAnswered(false, step.mid(2).toLongLong());
        } else if (step.startsWith(u'a')) {
            gate.asked(step.mid(1).toLongLong());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(seen, expected);
}

void TestDownloadRules::usersAct_data()
{
    // Steps: "i<ms>" a press in the page; "u" the user's command loads it; "s<ms>" a load
    // starts; "e<ms>" it ends having shown nothing, "ok<ms>" having shown it; "doc" a new
    // document shows; "stop" the user stops it; "d<ms>=<Y|N>" a download, and whether it
    // is expected to be the user's.
    QTest::addColumn<QString>("steps");
    QTest::newRow("nothing") << "d0=N";
    QTest::newRow("a press counts five seconds") << "i1000 d5999=Y d6000=N";
    QTest::newRow("a press counts for every download") << "i0 d100=Y d200=Y";
    QTest::newRow("the user's load, however long it takes") << "u s10 d60000=Y";
    QTest::newRow("it turned into a download") << "u s10 e100 d5099=Y";
    QTest::newRow("which uses it up") << "u s10 e100 d150=Y d200=N";
    QTest::newRow("five seconds after it ended") << "u s10 e100 d5100=N";
    QTest::newRow("it showed the same address again") << "u s10 ok100 d200=N";
    QTest::newRow("the load it replaced ends first") << "u e5 s10 d30000=Y";
    QTest::newRow("it showed a new document") << "u s10 doc e100 d200=N";
    QTest::newRow("the user stopped it") << "u s10 stop d200=N";
    QTest::newRow("a load the press started") << "i0 s4000 d30000=Y";
    QTest::newRow("a load the page started") << "i0 s6000 e6100 d6200=N";
    QTest::newRow("a new document had no press") << "i0 s100 doc d200=N";
    QTest::newRow("a press while the page loads") << "s0 i100 ok200 d300=Y";
}

void TestDownloadRules::usersAct()
{
    QFETCH(QString, steps);
    UserActivation activation;
    QString seen;
    QString expected;
    for (const QString &step : steps.split(u' ')) {
        const qint64 at = step.mid(1).section(u'=', 0, 0).toLongLong();
        if (step == QLatin1String("u")) {
            activation.userLoads();
        } else if (step == QLatin1String("doc")) {
            activation.documentShown();
        } else if (step == QLatin1String("stop")) {
            activation.stopped();
        } else if (step.startsWith(u'i')) {
            activation.input(at);
        } else if (step.startsWith(u's')) {
            activation.loadStarted(at);
        } else if (step.startsWith(u'e')) {
            activation.loadEnded(at, false);
        } else if (step.startsWith(QLatin1String("ok"))) {
            activation.loadEnded(step.mid(2).toLongLong(), true);
        } else if (step.startsWith(u'd')) {
            expected += step.section(u'=', 1);
            seen += activation.takeForDownload(at) ? u'Y' : u'N';
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(seen, expected);
}

void TestDownloadRules::moveReplacing_data()
{
    QTest::addColumn<QString>("from"); // the folder the finished file is in
    QTest::addColumn<bool>("existing"); // a file is there already, and is replaced
    QTest::addColumn<QString>("into"); // the target's folder, under the test's own
    QTest::addColumn<int>("error");

    QTest::newRow("on one file system") << "" << false << "" << 0;
    QTest::newRow("over a file") << "" << true << "" << 0;
    // Shared memory is a file system of its own on Linux: the file is copied.
    QTest::newRow("to another file system") << "/dev/shm" << true << "" << 0;
    QTest::newRow("into no folder") << "" << false << "gone" << ENOENT;
    QTest::newRow("from another file system into no folder")
        << "/dev/shm" << false << "gone" << ENOENT;
}

// A finished download is moved where the user said, over what was there, with its mode;
// where it cannot go, it stays where it was, and nothing is left beside the target.
void TestDownloadRules::moveReplacing()
{
    QFETCH(QString, from);
    QFETCH(bool, existing);
    QFETCH(QString, into);
    QFETCH(int, error);
    QTemporaryDir source(from.isEmpty() ? QDir::tempPath() + QStringLiteral("/move-XXXXXX")
                                        : from + QStringLiteral("/kelvane-test-XXXXXX"));
    QTemporaryDir target;
    if (!source.isValid())
        QSKIP("no folder to move from");
    if (!from.isEmpty()) {
        struct stat a
        {
        }, b {};
        if (::stat(QFile::encodeName(source.path()).constData(), &a) != 0
            || ::stat(QFile::encodeName(target.path()).constData(), &b) != 0
            || a.st_dev == b.st_dev)
            QSKIP("no second file system here");
    }
    const QString file = source.filePath(QStringLiteral("invoice.pdf"));
    const QByteArray content(3 << 20, 'p');
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(content), content.size());
    }
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString folder = into.isEmpty() ? target.path() : target.filePath(into);
    const QString to = QDir(folder).filePath(QStringLiteral("счёт.pdf"));
    if (existing) {
        QFile old(to);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }

    QCOMPARE(moveFileReplacing(file, to), error);
    const QStringList left =
        QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (error == 0) {
        QFile moved(to);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), content);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(to).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(left, QStringList { QStringLiteral("счёт.pdf") });
    } else {
        QCOMPARE(QFileInfo(file).size(), content.size());
        QCOMPARE(left, QStringList());
    }
}

QTEST_GUILESS_MAIN(TestDownloadRules)
#include "tst_downloadrules.moc"
