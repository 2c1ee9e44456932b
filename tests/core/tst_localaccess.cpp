#include "core/localaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace kelvane;

Q_DECLARE_METATYPE(kelvane::LocalUse)

// The rule for what a page from disk may load by itself, on a small tree of real
// files: where `..`, percent-encoding and symbolic links lead decides, not the text.
class TestLocalAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void mayLoadLocalFile_data();
    void mayLoadLocalFile();
    void isBelowFolder_data();
    void isBelowFolder();
    void framedLocalUrl_data();
    void framedLocalUrl();
    void plainLocalUrl_data();
    void plainLocalUrl();

private:
    // A name under the tree as a file URL; anything with a scheme stays as written, and
    // "~" stands for the tree in the encoded form a URL has. "framed " before a name gives
    // the address a frame shows it at.
    QUrl url(const QString &name) const;

    QTemporaryDir m_dir;
};

void TestLocalAccess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir root(m_dir.path());
    for (const char *folder :
         { "site/sub/below", "site/folder", "site2", "SITE", "links", "other" })
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    for (const char *name :
         { "secret.txt", "secret.html", "site/index.html", "site/own.txt", "site/pic.png",
           "site/drawing.svg", "site/UPPER.HTML", "site/secret.txt", "site/noext",
           "site/страница.png", "site/sub/deep.html", "site/sub/x.png", "site2/x.png", "SITE/x.png",
           "links/own.png", "other/page.html" }) {
        QFile file(root.filePath(QString::fromUtf8(name)));
        QVERIFY2(file.open(QIODevice::WriteOnly), name);
        file.write("x");
    }
    QVERIFY(
        ::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("site/fifo"))).constData(), 0600)
        == 0);
    const auto link = [&](const char *target, const char *name) {
        return QFile::link(QString::fromLatin1(target), root.filePath(QString::fromLatin1(name)));
    };
    QVERIFY(link("..", "site/out")); // a folder inside that leads out
    QVERIFY(link("../secret.html", "site/outside.html")); // a page inside that is a file outside
    QVERIFY(link("sub", "site/inner")); // a link that stays inside
    QVERIFY(link("sub/below", "site/deep")); // a link that leads two levels down
    QVERIFY(link("site", "alias")); // the page's folder reached through a link
    QVERIFY(link("../site/index.html", "links/index.html")); // the page itself is a link
}

QUrl TestLocalAccess::url(const QString &name) const
{
    const QString framed = QStringLiteral("framed ");
    if (name.startsWith(framed))
        return kelvane::framedLocalUrl(url(name.mid(framed.size())));
    if (name.contains(u':'))
        return QUrl(name);
    if (name.startsWith(u'~'))
        return QUrl(QUrl::fromLocalFile(m_dir.path()).toString(QUrl::FullyEncoded) + name.mid(1));
    return QUrl::fromLocalFile(QDir(m_dir.path()).filePath(name));
}

void TestLocalAccess::mayLoadLocalFile_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("target");
    QTest::addColumn<LocalUse>("use");
    QTest::addColumn<bool>("allowed");

    const QString page = QStringLiteral("site/index.html");
    const LocalUse frame = LocalUse::Frame;
    const LocalUse resource = LocalUse::Resource;

    // The folder and below.
    QTest::newRow("image in the folder") << page << "site/pic.png" << resource << true;
    QTest::newRow("image below") << page << "site/sub/x.png" << resource << true;
    QTest::newRow("cyrillic name") << page << "site/страница.png" << resource << true;
    QTest::newRow("page below in a frame") << page << "site/sub/deep.html" << frame << true;
    QTest::newRow("the page itself in a frame") << page << page << frame << true;
    QTest::newRow("the folder itself") << page << "site" << resource << false;
    QTest::newRow("the folder itself, trailing slash") << page << "site/" << frame << false;
    QTest::newRow("a folder below in a frame") << page << "site/folder/" << frame << false;
    QTest::newRow("missing file") << page << "site/missing.png" << resource << false;
    // Opening a FIFO waits for a writer that never comes.
    QTest::newRow("FIFO") << page << "site/fifo" << resource << false;

    // Ways out by name.
    QTest::newRow("file beside the folder") << page << "secret.txt" << resource << false;
    QTest::newRow("dot dot out") << page << "~/site/sub/../../secret.txt" << resource << false;
    QTest::newRow("dot dot that stays") << page << "~/site/sub/../pic.png" << resource << true;
    QTest::newRow("encoded dot dot") << page << "~/site/%2e%2E/secret.txt" << resource << false;
    QTest::newRow("encoded slash")
        << page << "~/site/sub%2F..%2F..%2Fsecret.txt" << resource << false;
    QTest::newRow("encoded NUL") << page << "~/site/pic.png%00.txt" << resource << false;
    QTest::newRow("folder with the same start") << page << "site2/x.png" << resource << false;
    QTest::newRow("folder differing in case") << page << "SITE/x.png" << resource << false;
    QTest::newRow("another machine") << page << "file://host" + url(page).path() << frame << false;
    // A framed page's own images come from its frame's address.
    QTest::newRow("framed address below") << page << "framed site/sub/x.png" << resource << true;
    QTest::newRow("framed address beside") << page << "framed secret.txt" << resource << false;
    QTest::newRow("framed address, dot dot out")
        << page << "framed ~/site/%2e%2E/secret.txt" << resource << false;
    QTest::newRow("framed address of a text") << page << "framed site/own.txt" << frame << false;

    // Ways out on disk.
    QTest::newRow("folder link out") << page << "site/out/secret.txt" << resource << false;
    QTest::newRow("page link out") << page << "site/outside.html" << frame << false;
    // The engine takes ".." out of the address before it opens the file: after a link,
    // the file it opens is not where ".." leads on disk.
    QTest::newRow("dot dot after a link")
        << page << "~/site/deep/../../secret.txt" << resource << false;
    QTest::newRow("link that stays inside") << page << "site/inner/x.png" << resource << true;
    QTest::newRow("page in a linked folder") << "alias/index.html"
                                             << "alias/pic.png" << resource << true;
    QTest::newRow("page in a linked folder, real path") << "alias/index.html"
                                                        << "site/sub/x.png" << resource << true;
    // A page that is a link keeps its address's folder, where its relative links lead.
    QTest::newRow("linked page, its address's folder") << "links/index.html"
                                                       << "links/own.png" << resource << true;
    QTest::newRow("linked page, its target's folder") << "links/index.html"
                                                      << "site/pic.png" << resource << false;

    // What a frame may show: the page's scripts can read it.
    QTest::newRow("text in a frame") << page << "site/own.txt" << frame << false;
    QTest::newRow("text as a resource") << page << "site/own.txt" << resource << true;
    QTest::newRow("no extension in a frame") << page << "site/noext" << frame << false;
    QTest::newRow("image in a frame") << page << "site/pic.png" << frame << true;
    QTest::newRow("SVG in a frame") << page << "site/drawing.svg" << frame << true;
    QTest::newRow("upper-case extension") << page << "site/UPPER.HTML" << frame << true;

    // No file's bytes go to a script.
    QTest::newRow("read in the folder") << page << "site/own.txt" << LocalUse::Read << false;
    QTest::newRow("read of the page") << page << page << LocalUse::Read << false;

    // Only local pages and files.
    QTest::newRow("web target") << page << "http://127.0.0.1/pic.png" << resource << false;
    QTest::newRow("web page") << "http://127.0.0.1/index.html"
                              << "site/pic.png" << resource << false;
    QTest::newRow("no page") << ""
                             << "site/pic.png" << resource << false;
    // A folder's listing is a page whose folder is that folder.
    QTest::newRow("listing as the page") << "site/"
                                         << "site/pic.png" << resource << true;
    QTest::newRow("listing as the page, beside") << "site/"
                                                 << "secret.txt" << resource << false;
}

void TestLocalAccess::mayLoadLocalFile()
{
    QFETCH(QString, page);
    QFETCH(QString, target);
    QFETCH(LocalUse, use);
    QFETCH(bool, allowed);
    const QUrl pageUrl = page.isEmpty() ? QUrl() : url(page);
    QCOMPARE(kelvane::mayLoadLocalFile(pageUrl, url(target), use), allowed);
}

// What no temporary tree can hold: the root as the folder.
void TestLocalAccess::isBelowFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("below");

    QTest::newRow("below") << "/a/b"
                           << "/a/b/c" << true;
    QTest::newRow("the folder itself") << "/a/b"
                                       << "/a/b" << false;
    QTest::newRow("the folder with a slash") << "/a/b"
                                             << "/a/b/" << false;
    QTest::newRow("same start") << "/a/b"
                                << "/a/bc" << false;
    QTest::newRow("folder with a slash") << "/a/b/"
                                         << "/a/b/c" << true;
    QTest::newRow("root") << "/"
                          << "/etc/passwd" << true;
    QTest::newRow("root itself") << "/"
                                 << "/" << false;
    QTest::newRow("case") << "/a/B"
                          << "/a/b/c" << false;
    QTest::newRow("no folder") << ""
                               << "/a" << false;
    QTest::newRow("relative folder") << "a"
                                     << "a/b" << false;
}

void TestLocalAccess::isBelowFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(bool, below);
    QCOMPARE(kelvane::isBelowFolder(folder, path), below);
}

void TestLocalAccess::framedLocalUrl_data()
{
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("sameOrigin");

    QTest::newRow("same file") << "site/index.html"
                               << "site/index.html" << true;
    QTest::newRow("query and fragment") << "~/site/index.html?q=1#part"
                                        << "site/index.html" << true;
    QTest::newRow("same name, encoded") << "~/site/%69ndex.html"
                                        << "site/index.html" << true;
    QTest::newRow("already framed") << "framed site/index.html"
                                    << "site/index.html" << true;
    QTest::newRow("a frame's link to another file") << "framed site/index.html"
                                                    << "~/site/own.txt" << false;
    QTest::newRow("sibling") << "site/index.html"
                             << "secret.html" << false;
    QTest::newRow("folder below") << "site/sub/deep.html"
                                  << "site/deep.html" << false;
    QTest::newRow("letter case") << "site/UPPER.HTML"
                                 << "site/upper.html" << false;
    QTest::newRow("cyrillic") << "site/страница.html"
                              << "site/страниц.html" << false;
    // Both would come out as U+FFFD if the name were read as UTF-8.
    QTest::newRow("bytes that are no UTF-8") << "~/site/a%FE.html"
                                             << "~/site/a%FF.html" << false;
}

// Each file has a frame address of its own, the same however its address is spelled, and
// framing that address again leads nowhere else (else the engine would be sent round).
void TestLocalAccess::framedLocalUrl()
{
    QFETCH(QString, one);
    QFETCH(QString, other);
    QFETCH(bool, sameOrigin);
    const QUrl first = kelvane::framedLocalUrl(url(one));
    const QUrl second = kelvane::framedLocalUrl(url(other));
    QCOMPARE(first.host() == second.host(), sameOrigin);
    for (const QUrl &framed : { first, second }) {
        QVERIFY(framed.isValid());
        QCOMPARE(kelvane::framedLocalUrl(framed), framed);
        const QStringList labels = framed.host().split(u'.');
        QCOMPARE(labels.constLast(), QStringLiteral("localhost"));
        for (const QString &label : labels)
            QVERIFY2(!label.isEmpty() && label.size() <= 63, qPrintable(framed.host()));
    }
    // The file, its query and its fragment stay.
    QCOMPARE(kelvane::plainLocalUrl(first), url(one).adjusted(QUrl::RemoveAuthority));
}

void TestLocalAccess::plainLocalUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("plain");

    QTest::newRow("plain") << "file:///a/b.html"
                           << "file:///a/b.html";
    QTest::newRow("localhost") << "file://localhost/a/b.html?q#f"
                               << "file:///a/b.html?q#f";
    QTest::newRow("below localhost") << "file://x.y.localhost/a/b.html"
                                     << "file:///a/b.html";
    // The engine opens nothing at such an address; taken off, the host would make it a
    // file of this machine.
    QTest::newRow("another machine") << "file://server/a/b.html"
                                     << "file://server/a/b.html";
    QTest::newRow("a name ending in localhost") << "file://notlocalhost/a/b.html"
                                                << "file://notlocalhost/a/b.html";
    QTest::newRow("web") << "http://x.localhost/a"
                         << "http://x.localhost/a";
}

void TestLocalAccess::plainLocalUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, plain);
    QCOMPARE(kelvane::plainLocalUrl(QUrl(address)), QUrl(plain));
}

QTEST_GUILESS_MAIN(TestLocalAccess)
#include "tst_localaccess.moc"
