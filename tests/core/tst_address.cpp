#include "core/address.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvane;

// The address rules alone: what a typed address becomes, how a URL is shown,
// and the failure texts, with no engine and no window.
class TestAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void urlFromAddress_data();
    void urlFromAddress();
    void addressFromUrl_data();
    void addressFromUrl();
    void failureText_data();
    void failureText();
    void navigable_data();
    void navigable();
    void withoutUserInfo_data();
    void withoutUserInfo();
    void shownAddress_data();
    void shownAddress();
    void shownSite_data();
    void shownSite();
    void withoutScriptScheme_data();
    void withoutScriptScheme();

private:
    QTemporaryDir m_dir;
    QString m_work; // the current directory of the address tests
    QString m_startDir;
};

void TestAddress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_startDir = QDir::currentPath();
    QDir root(m_dir.path());
    QVERIFY(root.mkpath(QStringLiteral("work/sub")));
    m_work = root.filePath(QStringLiteral("work"));
    for (const QString &name :
         { QStringLiteral("a.html"), QStringLiteral("страница.html"), QStringLiteral("a b.html"),
           QStringLiteral("b#c.html"), QStringLiteral("d?e.html") }) {
        QFile file(QDir(m_work).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>Local page</p>");
    }
}

void TestAddress::cleanup()
{
    QDir::setCurrent(m_startDir);
}

void TestAddress::urlFromAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("expected");

    const QDir work(m_work);
    const auto local = [&](const QString &name) {
        return QUrl::fromLocalFile(work.filePath(name));
    };
    QTest::newRow("existing file") << "a.html" << local(QStringLiteral("a.html"));
    QTest::newRow("cyrillic file") << "страница.html" << local(QStringLiteral("страница.html"));
    QTest::newRow("file with a blank") << "a b.html" << local(QStringLiteral("a b.html"));
    QTest::newRow("dot slash") << "./a.html" << local(QStringLiteral("a.html"));
    QTest::newRow("dot slash, missing")
        << "./missing.html" << local(QStringLiteral("missing.html"));
    QTest::newRow("parent") << "../x" << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x")));
    QTest::newRow("absolute") << "/tmp/a b.html"
                              << QUrl::fromLocalFile(QStringLiteral("/tmp/a b.html"));
    QTest::newRow("directory") << "sub" << local(QStringLiteral("sub"));
    // A query or fragment after an existing file's name; a name that exists whole is
    // that file, whatever it holds.
    const auto with = [&](const QString &name, const QString &query, const QString &fragment) {
        QUrl url = local(name);
        if (!query.isNull())
            url.setQuery(query);
        if (!fragment.isNull())
            url.setFragment(fragment);
        return url;
    };
    QTest::newRow("query") << "a.html?q=asyncio"
                           << with(QStringLiteral("a.html"), QStringLiteral("q=asyncio"), {});
    QTest::newRow("fragment") << "./a.html#sec"
                              << with(QStringLiteral("a.html"), {}, QStringLiteral("sec"));
    QTest::newRow("absolute, query and fragment")
        << m_work + "/a.html?q=a b&x=да#sec"
        << with(QStringLiteral("a.html"), QStringLiteral("q=a%20b&x=да"), QStringLiteral("sec"));
    QTest::newRow("fragment holds a question mark")
        << "a.html#x?y" << with(QStringLiteral("a.html"), {}, QStringLiteral("x?y"));
    QTest::newRow("cyrillic file, query")
        << "страница.html?q=1" << with(QStringLiteral("страница.html"), QStringLiteral("q=1"), {});
    QTest::newRow("folder, fragment")
        << "sub#x" << with(QStringLiteral("sub"), {}, QStringLiteral("x"));
    QTest::newRow("file named with #") << "b#c.html" << local(QStringLiteral("b#c.html"));
    QTest::newRow("file named with ?") << "./d?e.html" << local(QStringLiteral("d?e.html"));
    QTest::newRow("file named with #, fragment")
        << "b#c.html#sec" << with(QStringLiteral("b#c.html"), {}, QStringLiteral("sec"));
    QTest::newRow("missing file, fragment")
        << "./missing.html#sec" << local(QStringLiteral("missing.html#sec"));
    QTest::newRow("missing name with a fragment is a host")
        << "page.html#sec" << QUrl(QStringLiteral("http://page.html#sec"));
    QTest::newRow("file url, query and fragment")
        << "file:///tmp/x.html?q=1#s" << QUrl(QStringLiteral("file:///tmp/x.html?q=1#s"));
    QTest::newRow("missing name is a host")
        << "page.html" << QUrl(QStringLiteral("http://page.html"));
    QTest::newRow("host") << "example.org" << QUrl(QStringLiteral("http://example.org"));
    QTest::newRow("web address") << "http://example.org/путь?q=да"
                                 << QUrl(QStringLiteral("http://example.org/путь?q=да"));
    QTest::newRow("blank in path")
        << "http://example.org/a b" << QUrl(QStringLiteral("http://example.org/a%20b"));
    QTest::newRow("file url") << "file:///tmp/x.html" << QUrl(QStringLiteral("file:///tmp/x.html"));
    QTest::newRow("about:blank") << "about:blank" << QUrl(QStringLiteral("about:blank"));
    QTest::newRow("empty") << "" << QUrl();
}

void TestAddress::urlFromAddress()
{
    QFETCH(QString, address);
    QFETCH(QUrl, expected);
    QVERIFY(QDir::setCurrent(m_work));
    QCOMPARE(kelvane::urlFromAddress(address), expected);
}

void TestAddress::addressFromUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");

    const auto encoded = [](const char *text) { return QUrl::fromEncoded(text, QUrl::StrictMode); };
    QTest::newRow("cyrillic path")
        << QUrl(QStringLiteral("http://example.org/привет")) << "http://example.org/привет";
    QTest::newRow("outside the code page")
        << QUrl(QStringLiteral("http://example.org/中")) << "http://example.org/%E4%B8%AD";
    QTest::newRow("query") << QUrl(QStringLiteral("http://example.org/s?q=да&w=中#Ёж"))
                           << "http://example.org/s?q=да&w=%E4%B8%AD#Ёж";
    QTest::newRow("ascii escapes stay") << encoded("http://example.org/a%20b%2F%25?q=%26")
                                        << "http://example.org/a%20b%2F%25?q=%26";
    QTest::newRow("other encodings stay") << encoded("http://example.org/?q=%CF%F0%E8%E2%E5%F2")
                                          << "http://example.org/?q=%CF%F0%E8%E2%E5%F2";
    QTest::newRow("cut sequence stays")
        << encoded("http://example.org/%D0x%D0") << "http://example.org/%D0x%D0";
    // No-break space, soft hyphen and a control: all in the code page, none readable.
    QTest::newRow("invisible stays") << encoded("http://example.org/%C2%A0%C2%AD%C2%98")
                                     << "http://example.org/%C2%A0%C2%AD%C2%98";
    QTest::newRow("cyrillic host")
        << QUrl(QStringLiteral("http://пример.рф:8080/я")) << "http://пример.рф:8080/я";
    // A user name and password are never shown; a user name can pass for a host.
    QTest::newRow("password") << QUrl(QStringLiteral("http://user:s3cretpw@пример.рф:8080/я"))
                              << "http://пример.рф:8080/я";
    QTest::newRow("user name like a host")
        << QUrl(QStringLiteral("http://www.bank.test:login@evil.test/")) << "http://evil.test/";
    QTest::newRow("ftp user") << QUrl(QStringLiteral("ftp://anonymous@ftp.example.org/pub"))
                              << "ftp://ftp.example.org/pub";
    QTest::newRow("mixed-script host")
        << QUrl(QStringLiteral("http://аpple.com/")) << "http://xn--pple-43d.com/";
    QTest::newRow("cyrillic under latin domain")
        << QUrl(QStringLiteral("http://пример.com/")) << "http://xn--e1afmkfd.com/";
    QTest::newRow("local file") << QUrl(QStringLiteral("file:///tmp/a b.html")) << "/tmp/a b.html";
    QTest::newRow("local cyrillic file")
        << QUrl::fromLocalFile(QStringLiteral("/tmp/страница.html")) << "/tmp/страница.html";
    // A local page's query or fragment is kept, in a file URL.
    QTest::newRow("local file, query")
        << QUrl(QStringLiteral("file:///tmp/search.html?q=asyncio&area=default"))
        << "file:///tmp/search.html?q=asyncio&area=default";
    QTest::newRow("local file, fragment")
        << QUrl(QStringLiteral("file:///tmp/a b.html#sec")) << "file:///tmp/a%20b.html#sec";
    QTest::newRow("local cyrillic file, query")
        << QUrl(QStringLiteral("file:///tmp/страница.html?q=да"))
        << "file:///tmp/страница.html?q=да";
    QTest::newRow("local file named with # and ?")
        << QUrl::fromLocalFile(QStringLiteral("/tmp/a#b?c.html")) << "/tmp/a#b?c.html";
    QTest::newRow("about:blank") << QUrl(QStringLiteral("about:blank")) << "about:blank";
}

void TestAddress::addressFromUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    const QString address = kelvane::addressFromUrl(url);
    QCOMPARE(address, expected);
    // What is reported can be typed back and leads to the same place.
    QCOMPARE(kelvane::urlFromAddress(address).toEncoded(),
             url.adjusted(QUrl::RemoveUserInfo).toEncoded());
}

void TestAddress::failureText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("description") << "Invalid URL"
                                 << "System" << 1u << "Invalid URL";
    QTest::newRow("trailing stops and blanks") << "Access is denied. . \t\r\n\x01"
                                               << "" << 1u << "Access is denied";
    QTest::newRow("inner stops stay") << "Version 1.2 failed."
                                      << "" << 1u << "Version 1.2 failed";
    QTest::newRow("leading blanks stay") << "  Ошибка..."
                                         << "" << 1u << "  Ошибка";
    QTest::newRow("nothing left: system text as it is")
        << " .\n"
        << "The parameter is incorrect. " << 1u << "The parameter is incorrect. ";
    QTest::newRow("no texts") << ""
                              << "" << 0x800C0002u << "OLE error 800c0002";
    QTest::newRow("short code") << "..."
                                << "" << 5u << "OLE error 00000005";
}

void TestAddress::failureText()
{
    QFETCH(QString, description);
    QFETCH(QString, systemText);
    QFETCH(quint32, code);
    QFETCH(QString, expected);
    QCOMPARE(engineFailureText(description, systemText, code), expected);
}

void TestAddress::navigable_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("navigable");
    QTest::addColumn<bool>("emptyPage");

    QTest::newRow("web address") << "http://example.org/" << true << false;
    QTest::newRow("http:// alone") << "http://" << false << false;
    QTest::newRow("https: alone") << "https:" << false << false;
    QTest::newRow("ws with no host") << "ws://" << false << false;
    QTest::newRow("scheme that does not parse") << "http://exa mple.com" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("about:blank") << "about:blank" << true << true;
    QTest::newRow("about:BLANK") << "about:BLANK" << true << true;
    QTest::newRow("about:blanket") << "about:blanket" << true << false;
    QTest::newRow("local file") << "/tmp/x.html" << true << false;
}

void TestAddress::navigable()
{
    QFETCH(QString, address);
    QFETCH(bool, navigable);
    QFETCH(bool, emptyPage);
    QVERIFY(QDir::setCurrent(m_work));
    const QUrl url = kelvane::urlFromAddress(address);
    QCOMPARE(isNavigable(url), navigable);
    QCOMPARE(isEmptyPage(url), emptyPage);
}

void TestAddress::withoutUserInfo_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("user and password") << "http://user:s3cretpw@host.test/a?b#c"
                                       << "http://host.test/a?b#c";
    QTest::newRow("user only") << "ftp://anonymous@ftp.example.org/"
                               << "ftp://ftp.example.org/";
    QTest::newRow("user name like a host") << "http://www.bank.test:login@evil.test/"
                                           << "http://evil.test/";
    QTest::newRow("last @ ends it") << "https://a@b:c@host.test"
                                    << "https://host.test";
    QTest::newRow("backslash ends the host") << "http://host.test\\@x"
                                             << "http://host.test\\@x";
    QTest::newRow("@ in the path") << "http://host.test/a@b"
                                   << "http://host.test/a@b";
    QTest::newRow("@ in the query") << "http://host.test/?to=a@b"
                                    << "http://host.test/?to=a@b";
    QTest::newRow("@ in the fragment") << "http://host.test#a@b"
                                       << "http://host.test#a@b";
    QTest::newRow("no scheme") << "user@host.test/x"
                               << "host.test/x";
    // Taken as the scheme "user:", so no password at all.
    QTest::newRow("no scheme, colon") << "user:pw@host.test/x"
                                      << "user:pw@host.test/x";
    QTest::newRow("mail address") << "mailto:someone@host.test"
                                  << "mailto:someone@host.test";
    QTest::newRow("local path with @") << "/tmp/me@home/page.html"
                                       << "/tmp/me@home/page.html";
    QTest::newRow("file url with @ in the path") << "file:///tmp/me@home/page.html"
                                                 << "file:///tmp/me@home/page.html";
    QTest::newRow("existing file with @") << "me@home.html"
                                          << "me@home.html";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAddress::withoutUserInfo()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QVERIFY(QDir::setCurrent(m_work));
    QFile file(QStringLiteral("me@home.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(kelvane::withoutUserInfo(typed), kept);
}

void TestAddress::shownAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");

    const QString full = QString(2048, u'a');
    QTest::newRow("2,048 characters") << full << full;
    QTest::newRow("2,049 characters") << full + u'b' << full + QChar(0x2026);
    QTest::newRow("2,000,000 characters")
        << QString(2000000, u'ж') << QString(2048, u'ж') + QChar(0x2026);
    // A character outside the BMP is two UTF-16 units; half of one is never shown.
    const QString clef = QStringLiteral("\U0001D11E");
    QTest::newRow("pair across the cut")
        << QString(2047, u'a') + clef + u'b' << QString(2047, u'a') + QChar(0x2026);
    QTest::newRow("pair before the cut")
        << QString(2046, u'a') + clef + u'b' << QString(2046, u'a') + clef + QChar(0x2026);

    // What would turn the text around it or break it shows escaped, as a URL holds it.
    QTest::newRow("right-to-left override in a file name")
        << QStringLiteral("/tmp/report\u202Eexe.doc") << "/tmp/report%E2%80%AEexe.doc";
    const struct
    {
        char16_t c;
        const char *escaped;
    } hidden[] = {
        { 0x202A, "%E2%80%AA" }, { 0x202B, "%E2%80%AB" }, { 0x202C, "%E2%80%AC" },
        { 0x202D, "%E2%80%AD" }, { 0x2066, "%E2%81%A6" }, { 0x2067, "%E2%81%A7" },
        { 0x2068, "%E2%81%A8" }, { 0x2069, "%E2%81%A9" }, { 0x200E, "%E2%80%8E" },
        { 0x200F, "%E2%80%8F" }, { 0x061C, "%D8%9C" },    { u'\n', "%0A" },
        { u'\r', "%0D" },        { u'\t', "%09" },        { 0x0000, "%00" },
        { 0x007F, "%7F" },       { 0x0085, "%C2%85" },    { 0x2028, "%E2%80%A8" },
        { 0x2029, "%E2%80%A9" }, { 0x200B, "%E2%80%8B" }, { 0xFEFF, "%EF%BB%BF" },
    };
    for (const auto &[c, escaped] : hidden)
        QTest::addRow("U+%04X", unsigned(c))
            << QStringLiteral("/tmp/a") + QChar(c) + QStringLiteral("b.html")
            << QStringLiteral("/tmp/a") + QLatin1String(escaped) + QStringLiteral("b.html");
    QTest::newRow("readable characters stay")
        << QStringLiteral("/tmp/Страница №1 (копия) 中 ") + clef + QStringLiteral(".html")
        << QStringLiteral("/tmp/Страница №1 (копия) 中 ") + clef + QStringLiteral(".html");
    // An escape is shown whole or not at all, and counts with its own length.
    QTest::newRow("escape across the cut")
        << QString(2040, u'a') + QChar(0x202E) + u'b' << QString(2040, u'a') + QChar(0x2026);
    QTest::newRow("escape before the cut") << QString(2039, u'a') + QChar(0x202E)
            + u'b' << QString(2039, u'a') + QStringLiteral("%E2%80%AE") + QChar(0x2026);
}

void TestAddress::shownAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(kelvane::shownAddress(address), shown);
}

void TestAddress::shownSite_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("host");

    // "аррӏе.com": Cyrillic letters that pass for "apple.com", which QUrl decodes under ".com".
    QTest::newRow("look-alike, as the engine gives it")
        << QUrl(QStringLiteral("https://xn--80ak6aa92e.com:8443/x?y#z"))
        << "https://xn--80ak6aa92e.com:8443"
        << "xn--80ak6aa92e.com";
    QTest::newRow("look-alike, in letters")
        << QUrl(QStringLiteral("https://аррӏе.com/")) << "https://xn--80ak6aa92e.com"
        << "xn--80ak6aa92e.com";
    QTest::newRow("mixed scripts")
        << QUrl(QStringLiteral("http://аpple.com/")) << "http://xn--pple-43d.com"
        << "xn--pple-43d.com";
    QTest::newRow("cyrillic, readable")
        << QUrl(QStringLiteral("http://user:pw@xn--e1afmkfd.xn--p1ai:8080/я"))
        << "http://пример.рф:8080"
        << "пример.рф";
    QTest::newRow("address") << QUrl(QStringLiteral("http://[::1]:8080/")) << "http://[::1]:8080"
                             << "::1";
    QTest::newRow("local page") << QUrl(QStringLiteral("file:///tmp/a.html")) << "file://"
                                << "";
}

void TestAddress::shownSite()
{
    QFETCH(QUrl, url);
    QFETCH(QString, site);
    QFETCH(QString, host);
    QCOMPARE(kelvane::shownSite(url), site);
    QCOMPARE(kelvane::shownHost(url), host);
}

void TestAddress::withoutScriptScheme_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");

    const QString script = QStringLiteral("alert(document.cookie)");
    QTest::newRow("plain") << "javascript:" + script << script;
    QTest::newRow("any letter case") << "JaVaScRiPt:" + script << script;
    QTest::newRow("after blanks and controls")
        << QStringLiteral(" \t\x01\x1F\u00A0\u3000javascript:") + script << script;
    QTest::newRow("tabs and line breaks inside")
        << QStringLiteral("java\tscr\nipt\r:") + script << script;
    QTest::newRow("repeated, blanks between")
        << QStringLiteral("javascript: JAVASCRIPT:\tjavascript:  ") + script << script;
    QTest::newRow("nothing after") << "javascript:"
                                   << "";
    // Not the scheme: left as pasted.
    QTest::newRow("web address") << "http://example.org/?q=javascript:x"
                                 << "http://example.org/?q=javascript:x";
    QTest::newRow("no colon") << "javascript"
                              << "javascript";
    QTest::newRow("longer scheme") << "javascripts:x"
                                   << "javascripts:x";
    QTest::newRow("letter before") << "xjavascript:x"
                                   << "xjavascript:x";
    QTest::newRow("space inside") << "java script:x"
                                  << "java script:x";
    // Unicode folds the long s to "s"; a URL's scheme is ASCII, so this is none.
    QTest::newRow("long s") << QStringLiteral("java\u017Fcript:x")
                            << QStringLiteral("java\u017Fcript:x");
    QTest::newRow("blanks kept without the scheme") << "  example.org"
                                                    << "  example.org";
}

void TestAddress::withoutScriptScheme()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QCOMPARE(kelvane::withoutScriptScheme(pasted), kept);
}

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
