#include "browser/browser.h"
#include "browser/profile.h"
#include "browser/webbrowser.h"
#include "core/failure.h"

#include "support/pages.h"
#include "support/webserver.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kelvane::test::clickElement;
using kelvane::test::Reply;
using kelvane::test::Request;
using kelvane::test::WebServer;

namespace {

// Loads may wait for the engine to start the first time.
constexpr int loadTimeout = 20000;

// KELVANE_FIXTURES has to be a string literal set by the build, because it is joined to
// "/browser/" at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(KELVANE_FIXTURES "/browser/") + name;
}

// The test's web server: the fixture files by name, a redirect, a link to an empty page,
// a download, an empty answer, a page that does not finish until it is told and one never
// answered.
std::unique_ptr<WebServer> newServer()
{
    auto server = std::make_unique<WebServer>();
    server->serveFolder(fixture(QString()));
    server->route("slow", [](const Request &) {
        Reply reply = Reply::typed("text/html", "<p>Still coming");
        reply.hold = true;
        return reply;
    });
    server->route("silent", [](const Request &) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    server->route("download", [](const Request &) {
        return Reply::typed("application/octet-stream", "payload",
                            "Content-Disposition: attachment; filename=\"data.bin\"\r\n");
    });
    server->route("empty", [](const Request &) { return Reply::empty("204 No Content"); });
    server->route("redirect", [](const Request &) {
        return Reply::empty("302 Found", "Location: /one.html\r\n");
    });
    server->route("choices", [](const Request &) {
        return Reply::html("<title>Choices</title><a id=\"link\" href=\"/two.html\" "
                           "style=\"display: block; height: 40px\">Two</a><button "
                           "id=\"button\" onclick=\"location = '/two.html'\" "
                           "style=\"display: block; height: 40px\">Two</button>");
    });
    server->route("to-blank", [](const Request &) {
        return Reply::html("<a id=\"blank\" href=\"about:blank\" style=\"display: block; "
                           "height: 40px\">Nothing</a>");
    });
    return server;
}

// What a browser reported, in order: "navigate <address>" ("frame <address>" for a
// frame inside the page), "begin", "complete"; and apart, whether the user started each
// navigation, the documents it said were shown as they came, and the addresses that the
// ends of navigations said were shown.
class Recorder
{
public:
    explicit Recorder(TWebBrowser *browser)
    {
        QObject::connect(
            browser, &TWebBrowser::BeforeNavigate2, browser,
            [this](const QString &url, bool topFrame, bool user) {
                events << (topFrame ? QStringLiteral("navigate ") : QStringLiteral("frame ")) + url;
                byUser << user;
            });
        QObject::connect(browser, &TWebBrowser::documentShown, browser,
                         [this](const QString &url) { documents << url; });
        QObject::connect(browser, &TWebBrowser::NavigateComplete2, browser,
                         [this](const QString &url) { shown << url; });
        QObject::connect(browser, &TWebBrowser::DownloadBegin, browser,
                         [this] { events << QStringLiteral("begin"); });
        QObject::connect(browser, &TWebBrowser::DownloadComplete, browser,
                         [this] { events << QStringLiteral("complete"); });
    }

    // Compares whole entries: "begin" and "complete" can be counted, but "navigate" alone matches
    // nothing, as its entries also carry an address.
    int count(const QString &event) const { return events.count(event); }

    // Starts of the page and of its frames together, in the order reported, with the prefix cut
    // off: 9 characters for "navigate ", 6 for "frame ". "navigate about:blank" becomes
    // "about:blank"; "begin" and "complete" are left out.
    QStringList navigations() const
    {
        QStringList out;
        for (const QString &e : events) {
            if (e.startsWith(QLatin1String("navigate ")))
                out << e.mid(9);
            else if (e.startsWith(QLatin1String("frame ")))
                out << e.mid(6);
        }
        return out;
    }

    QStringList events;
    QList<bool> byUser;
    QStringList documents;
    QStringList shown;
};

// The window is really shown, at a fixed size, so that pages have a viewport to be laid out and
// clicked in. The caller owns the browser.
std::unique_ptr<TWebBrowser> newBrowser()
{
    auto browser = std::make_unique<TWebBrowser>();
    browser->resize(400, 300);
    browser->show();
    return browser;
}

// Opens the write end of a FIFO without waiting, which works only while someone holds
// its read end or waits in opening it; closing it again lets such a reader go on.
bool readerWasThere(const QString &fifo)
{
    // With O_NONBLOCK, opening a FIFO for writing fails at once with ENXIO when nobody reads,
    // where a plain open would wait.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    // Any other error counts as "a reader was there", so the check in fifoIsNeverOpened fails on a
    // surprise instead of passing by accident.
    if (writer < 0)
        return errno != ENXIO;
    ::close(writer);
    return true;
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void navigateRefusesNoUrl_data();
    void navigateRefusesNoUrl();
    void badAddressesLoad_data();
    void badAddressesLoad();
    void javascriptRunsInCurrentPage();
    void fifoIsNeverOpened_data();
    void fifoIsNeverOpened();

    void localPageWithFrame();
    void redirectIsOneNavigation();
    void nothingShownNamesTheOldPage_data();
    void nothingShownNamesTheOldPage();
    void backForwardRefresh();
    void stopEndsSlowPage();
    void aboutBlankIsReported();
    void blankPageStartsAreReported_data();
    void blankPageStartsAreReported();
    void newWindowOpensInFactoryBrowser();
    void newWindowWithoutFactoryIsDropped();
    void startsSayWhoStartedThem_data();
    void startsSayWhoStartedThem();

private:
    // What every page of the test shares; goes after them.
    kelvane::Browser m_browser;
    QTemporaryDir m_dir;
    QString m_work; // local pages
    std::unique_ptr<WebServer> m_server;
};

void TestBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir root(m_dir.path());
    QVERIFY(root.mkpath(QStringLiteral("work")));
    m_work = root.filePath(QStringLiteral("work"));
    QFile page(QDir(m_work).filePath(QStringLiteral("страница.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<p>Local page</p>");
    // Whatever the engine saves on its own lands here, never in the user's folders.
    QVERIFY(root.mkpath(QStringLiteral("downloads")));
    kelvane::browserProfile()->setDownloadPath(root.filePath(QStringLiteral("downloads")));
    m_server = newServer();
}

void TestBrowser::navigateRefusesNoUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("http:// alone") << "http://";
    QTest::newRow("https: alone") << "https:";
    QTest::newRow("100,000 letters") << QString(100000, u'a');
    // With a scheme written out, what does not parse is not guessed into another address.
    QTest::newRow("blank in host") << "http://exa mple.com";
    QTest::newRow("unclosed IPv6 host") << "http://[::1";
    QTest::newRow("percent as host") << "http://%";
    // A DNS label may have 63 characters at most, so 64 is the first length that is too long.
    QTest::newRow("64-letter label") << QStringLiteral("http://%1.com").arg(QString(64, u'a'));
    // Port numbers end at 65535.
    QTest::newRow("port out of range") << "http://example.org:99999/";
}

void TestBrowser::navigateRefusesNoUrl()
{
    QFETCH(QString, address);
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    // Navigate has to throw before it returns; coming back normally is the failure.
    try {
        browser->Navigate(address);
        QFAIL("Navigate accepted an address that is no URL");
    } catch (const kelvane::Failure &failure) {
        QCOMPARE(failure.text(), QStringLiteral("Invalid URL"));
    }
    // The refusal has to come before any report: not even a start may have been recorded for the
    // address.
    QCOMPARE(recorder.events, QStringList());
}

// "reported" is what the first start must name. It equals the typed address except in the row with
// letters outside the code page, which come back percent-escaped. Local files are expected as
// plain paths, not as file URLs.
void TestBrowser::badAddressesLoad_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reported");

    const QString longAscii = m_server->url(QString(100000, u'a'));
    QTest::newRow("100,000 characters") << longAscii << longAscii;
    const QString longCyrillic = m_server->url(QString(100000, u'ж'));
    QTest::newRow("100,000 cyrillic") << longCyrillic << longCyrillic;
    // U+4E2D is the three bytes E4 B8 AD in UTF-8, so each letter becomes nine characters and the
    // expected path has 900,000.
    QString escaped;
    for (int i = 0; i < 100000; ++i)
        escaped += QLatin1String("%E4%B8%AD");
    QTest::newRow("100,000 outside the code page")
        << m_server->url(QString(100000, u'中')) << m_server->url(escaped);
    const QString cyrillicFile = QDir(m_work).filePath(QStringLiteral("страница.html"));
    QTest::newRow("cyrillic file") << cyrillicFile << cyrillicFile;
    QTest::newRow("directory") << m_work << m_work;
    // Nothing creates this file; its load must still start and end like the others.
    const QString gone = QDir(m_work).filePath(QStringLiteral("gone.html"));
    QTest::newRow("missing file") << gone << gone;
}

// Nothing hangs or breaks: the start is reported with the address, and the load ends.
void TestBrowser::badAddressesLoad()
{
    QFETCH(QString, address);
    QFETCH(QString, reported);
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    browser->Navigate(address);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
    QVERIFY(!recorder.navigations().isEmpty());
    // Just the first start is compared, so the test does not fix what the engine may report after
    // it.
    QCOMPARE(recorder.navigations().constFirst(), reported);
}

void TestBrowser::fifoIsNeverOpened_data()
{
    QTest::addColumn<QString>("typed"); // "path", "url", or nothing when a page leads there
    QTest::addColumn<QString>("page");

    QTest::newRow("typed path") << "path"
                                << "";
    QTest::newRow("typed file url") << "url"
                                    << "";
    // The relative address "fifo" is resolved against page.html, which the test writes into the
    // same folder as the FIFO.
    QTest::newRow("link") << ""
                          << "<a id=\"fifo\" href=\"fifo\" style=\"display: block; height: 40px\">"
                             "FIFO</a>";
    QTest::newRow("frame") << ""
                           << "<iframe src=\"fifo\"></iframe>";
}

// Opening a FIFO waits for a writer that never comes: an engine that tried would hang a
// worker thread for good, and the program could never quit.
void TestBrowser::fifoIsNeverOpened()
{
    QFETCH(QString, typed);
    QFETCH(QString, page);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Whatever fails below, a reader stuck in the FIFO must not keep the test from ending.
    const auto release = qScopeGuard([&] { readerWasThere(fifo); });

    auto browser = newBrowser();
    Recorder recorder(browser.get());
    QStringList reported;
    if (typed.isEmpty()) {
        const QString html = dir.filePath(QStringLiteral("page.html"));
        QFile file(html);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page.toUtf8());
        // Closing writes out the buffered text, so the engine finds the whole page.
        file.close();
        browser->Navigate(html);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
        // The link needs a click to be followed; the frame is loaded by the page itself.
        if (page.contains(QLatin1String("<a ")))
            clickElement(browser->view(), QStringLiteral("fifo"));
        // A page's own start comes first, so the link and frame rows expect two addresses,
        // page.html and then the FIFO, and the typed rows expect one.
        reported << html;
    } else {
        // Both spellings must be reported as the same plain path.
        browser->Navigate(typed == QLatin1String("url") ? QUrl::fromLocalFile(fifo).toString()
                                                        : fifo);
    }
    reported << fifo;
    // The window shows where the user went.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.navigations(), reported, loadTimeout);

    // The browser goes on working.
    const int loads = recorder.count(QStringLiteral("complete"));
    browser->Navigate(m_server->url(QStringLiteral("one.html")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), loads + 1, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QStringLiteral("One"), loadTimeout);
    // Checked last, after another load has gone through, so that the engine has had time to try
    // the FIFO.
    QVERIFY(!readerWasThere(fifo));
}

// A typed "javascript:" address runs in the page being shown, as a bookmarklet does;
// it starts no navigation of its own.
void TestBrowser::javascriptRunsInCurrentPage()
{
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    // With no page to run in, this must neither throw nor add a start; the comparison at the end
    // covers it.
    browser->Navigate(QStringLiteral("javascript:void(0)")); // nothing shown yet
    browser->Navigate(m_server->url(QStringLiteral("one.html")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
    // On a busy machine the end of the load is reported before the page's content is
    // there, and a script run then finds no title to change: wait until the page shows
    // its own title, as a user would.
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QStringLiteral("One"), loadTimeout);

    // void makes the script yield no value; a string result would replace the page's content
    // instead of leaving the page in place.
    browser->Navigate(QStringLiteral("javascript:void(document.title='Змей')"));
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QStringLiteral("Змей"), loadTimeout);
    // One start for three calls of Navigate: neither script was reported as a navigation.
    QCOMPARE(recorder.navigations(), QStringList { m_server->url(QStringLiteral("one.html")) });
}

void TestBrowser::localPageWithFrame()
{
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    browser->Navigate(fixture(QStringLiteral("frames.html")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
    // The whole list is compared, which fixes the order too: the frame starts between "begin" and
    // "complete", and page and frame share that one pair.
    QCOMPARE(recorder.events,
             QStringList({ QStringLiteral("navigate ") + fixture(QStringLiteral("frames.html")),
                           QStringLiteral("begin"),
                           QStringLiteral("frame ") + fixture(QStringLiteral("inner.html")),
                           QStringLiteral("complete") }));
    // The frame's end is not reported apart: one address is shown, the outer page's.
    QCOMPARE(recorder.shown, QStringList { fixture(QStringLiteral("frames.html")) });
}

// A server's redirect is the navigation it answers: one start, and its end names the
// page the redirect led to.
void TestBrowser::redirectIsOneNavigation()
{
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    browser->Navigate(m_server->url(QStringLiteral("redirect")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
    QCOMPARE(recorder.navigations(), QStringList { m_server->url(QStringLiteral("redirect")) });
    QCOMPARE(recorder.shown, QStringList { m_server->url(QStringLiteral("one.html")) });
    // The second request, for the page redirected to, must not open a load of its own.
    QCOMPARE(recorder.count(QStringLiteral("begin")), 1);
}

// A target is a path on the test server, except "fifo", which the test turns into a FIFO in a
// folder of its own.
void TestBrowser::nothingShownNamesTheOldPage_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("empty answer (204)") << "empty";
    QTest::newRow("download") << "download";
    QTest::newRow("file that would never open") << "fifo";
    QTest::newRow("stopped before an answer") << "silent";
}

// A navigation that shows nothing new ends naming the page still shown.
void TestBrowser::nothingShownNamesTheOldPage()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString address = m_server->url(target);
    if (target == QLatin1String("fifo")) {
        address = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(address).constData(), 0600) == 0);
    }
    const QString one = m_server->url(QStringLiteral("one.html"));
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    browser->Navigate(one);
    // The first page has to be shown before going on, or there would be no old page to name.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.shown, QStringList { one }, loadTimeout);

    // The download is waited for: announced after its page had gone, it would have none.
    QSignalSpy downloads(kelvane::browserProfile(), &QWebEngineProfile::downloadRequested);
    browser->Navigate(address);
    if (target == QLatin1String("download"))
        QTRY_COMPARE_WITH_TIMEOUT(downloads.count(), 1, loadTimeout);
    if (target == QLatin1String("silent")) {
        // The first "begin" belongs to one.html; the second says the silent load is under way, so
        // Stop has something to end.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("begin")), 2, loadTimeout);
        browser->Stop();
    }
    // The same address twice: the second end names one.html again, although the start named the
    // other address.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.shown, QStringList({ one, one }), loadTimeout);
    QCOMPARE(recorder.navigations(), QStringList({ one, address }));
    QCOMPARE(browser->view()->url(), QUrl(one));
}

void TestBrowser::backForwardRefresh()
{
    const QString one = m_server->url(QStringLiteral("one.html"));
    const QString two = m_server->url(QStringLiteral("two.html"));
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    // The history is one, two after the first two steps; back gives one, forward gives two, and
    // the refresh loads two again. That is the list compared below.
    const std::function<void()> steps[] = {
        [&] { browser->Navigate(one); }, [&] { browser->Navigate(two); },
        [&] { browser->GoBack(); },      [&] { browser->GoForward(); },
        [&] { browser->Refresh(); },
    };
    int done = 0;
    for (const auto &step : steps) {
        step();
        ++done;
        // Each step waits for its own end, since a command given during a load could cut that load
        // short and upset the count.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), done, loadTimeout);
    }
    QCOMPARE(recorder.navigations(), QStringList({ one, two, one, two, two }));
    QCOMPARE(recorder.count(QStringLiteral("begin")), done);
}

void TestBrowser::stopEndsSlowPage()
{
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    const int before = m_server->held();
    browser->Navigate(m_server->url(QStringLiteral("slow")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->held(), before + 1, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("begin")), 1, loadTimeout);
    QCOMPARE(recorder.count(QStringLiteral("complete")), 0);

    browser->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
    QCOMPARE(recorder.navigations(), QStringList { m_server->url(QStringLiteral("slow")) });
}

void TestBrowser::aboutBlankIsReported()
{
    const QString one = m_server->url(QStringLiteral("one.html"));
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    browser->Navigate(one);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);

    browser->Navigate(QStringLiteral("about:blank"));
    // Reported before Navigate returns, like a start the engine reports.
    QCOMPARE(recorder.navigations(), QStringList({ one, QStringLiteral("about:blank") }));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 2, loadTimeout);
    // Compared again after the load: a second report of the same start, made while loading, would
    // show up here.
    QCOMPARE(recorder.navigations(), QStringList({ one, QStringLiteral("about:blank") }));
    QCOMPARE(browser->view()->url(), QUrl(QStringLiteral("about:blank")));
}

// The engine asks nothing before it shows an empty page, whoever starts it: each such
// start is still reported once, before the load begins, as any other start is.
// A step is one load; "|" parts a step's commands, given at once, and its reports.
void TestBrowser::blankPageStartsAreReported_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("reported");

    const QString blank = QStringLiteral("about:blank");
    // The history is one, blank, two. Two steps back pass blank and reach one, two forward pass
    // blank and reach two, so the empty page is reported once in each direction.
    QTest::newRow("back and forward over an empty page")
        << QStringList { "one.html", blank, "two.html", "back", "back", "forward", "forward" }
        << QStringList { "one.html", blank, "two.html", blank, "one.html", blank, "two.html" };
    // Here the page's script moves through the history, without a call of GoBack.
    QTest::newRow("the page's own back")
        << QStringList { "one.html", blank, "two.html", "script:history.back()" }
        << QStringList { "one.html", blank, "two.html", blank };
    // An address with a fragment is an empty page too, and the fragment is kept in the report.
    QTest::newRow("script in the page")
        << QStringList { "one.html", "script:location = 'about:blank#end'" }
        << QStringList { "one.html", "about:blank#end" };
    QTest::newRow("link in the page")
        << QStringList { "to-blank", "click:blank" } << QStringList { "to-blank", blank };
    // The empty page never loads, and what Navigate reported for it hides no later start.
    QTest::newRow("link after an empty page given up")
        << QStringList { "about:blank|to-blank", "click:blank" }
        << QStringList { "about:blank|to-blank", blank };
    // The spelling must be reported as typed, not in lower case.
    QTest::newRow("empty page in capitals")
        << QStringList { "about:BLANK" } << QStringList { "about:BLANK" };
    QTest::newRow("refresh of an empty page")
        << QStringList { blank, "refresh" } << QStringList { blank, blank };
}

void TestBrowser::blankPageStartsAreReported()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, reported);
    // Names of the server's pages stand for their addresses.
    const auto address = [&](const QString &name) {
        return name.startsWith(QLatin1String("about:")) ? name : m_server->url(name);
    };
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    for (int i = 0; i < steps.size(); ++i) {
        // Marks where this step's events begin, so that each step is compared by itself.
        const qsizetype before = recorder.events.size();
        // Commands of one step follow each other without a wait, so a second Navigate overtakes
        // the first. Whatever is no known command is taken as a page to go to; mid(7) and mid(6)
        // cut off "script:" and "click:".
        for (const QString &command : steps[i].split(u'|')) {
            if (command == QLatin1String("back"))
                browser->GoBack();
            else if (command == QLatin1String("forward"))
                browser->GoForward();
            else if (command == QLatin1String("refresh"))
                browser->Refresh();
            else if (command.startsWith(QLatin1String("script:")))
                browser->view()->page()->runJavaScript(command.mid(7));
            else if (command.startsWith(QLatin1String("click:")))
                clickElement(browser->view(), command.mid(6));
            else
                browser->Navigate(address(command));
        }
        // Every step ends exactly one load, so after step i the total is i + 1.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), i + 1, loadTimeout);
        // For "about:blank|to-blank" this gives two "navigate" entries, then a single "begin" and
        // "complete": the load given up has a start but no pair of its own.
        QStringList expected;
        for (const QString &name : reported[i].split(u'|'))
            expected << QStringLiteral("navigate ") + address(name);
        expected << QStringLiteral("begin") << QStringLiteral("complete");
        QCOMPARE(recorder.events.mid(before), expected);
    }
}

void TestBrowser::newWindowOpensInFactoryBrowser()
{
    auto browser = newBrowser();
    std::unique_ptr<TWebBrowser> opened;
    std::unique_ptr<Recorder> openedRecorder;
    // The factory hands out a bare pointer while "opened" keeps the ownership, so the new browser
    // lives until the test ends. Its Recorder is attached before the pointer is returned, and so
    // before the link's address can start loading there.
    browser->setNewWindowFactory([&] {
        opened = newBrowser();
        openedRecorder = std::make_unique<Recorder>(opened.get());
        return opened.get();
    });
    Recorder recorder(browser.get());
    const QString links = m_server->url(QStringLiteral("links.html"));
    browser->Navigate(links);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);

    clickElement(browser->view(), QStringLiteral("blank"));
    // The pointer stays null until the factory has been called, so this waits for the click to ask
    // for a window.
    QTRY_VERIFY_WITH_TIMEOUT(openedRecorder, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(openedRecorder->count(QStringLiteral("complete")), 1, loadTimeout);
    QCOMPARE(openedRecorder->navigations(),
             QStringList { m_server->url(QStringLiteral("two.html")) });
    QTRY_COMPARE_WITH_TIMEOUT(opened->view()->title(), QStringLiteral("Two"), loadTimeout);
    // The first browser must stay where it was: the link adds no start to it.
    QCOMPARE(recorder.navigations(), QStringList { links });
    QCOMPARE(browser->view()->url(), QUrl(links));
}

void TestBrowser::newWindowWithoutFactoryIsDropped()
{
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    const QString links = m_server->url(QStringLiteral("links.html"));
    browser->Navigate(links);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);

    clickElement(browser->view(), QStringLiteral("blank"));
    // The page goes on working, and the link did not open here instead.
    const QString one = m_server->url(QStringLiteral("one.html"));
    browser->Navigate(one);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 2, loadTimeout);
    // Had the link opened in this browser, its address would stand between the two.
    QCOMPARE(recorder.navigations(), QStringList({ links, one }));
}

void TestBrowser::startsSayWhoStartedThem_data()
{
    QTest::addColumn<QString>("step"); // once "one.html" and then "choices" have loaded
    QTest::addColumn<QString>("started"); // the start that it reports
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<bool>("commits"); // a document of the page's comes from it

    QTest::newRow("address given") << "navigate:two.html"
                                   << "two.html" << true << true;
    QTest::newRow("link clicked") << "click:link"
                                  << "two.html" << true << true;
    QTest::newRow("script of a clicked button") << "click:button"
                                                << "two.html" << false << true;
    QTest::newRow("script by itself") << "script:location = '/two.html'"
                                      << "two.html" << false << true;
    QTest::newRow("script to an address that hangs") << "script:location = '/silent'"
                                                     << "silent" << false << false;
    QTest::newRow("back") << "back"
                          << "one.html" << true << true;
    QTest::newRow("script's back") << "script:history.back()"
                                   << "one.html" << false << true;
    QTest::newRow("refresh") << "refresh"
                             << "choices" << true << false;
    QTest::newRow("script's reload") << "script:location.reload()"
                                     << "choices" << false << false;
    QTest::newRow("frame the page makes")
        << "script:document.body.append(Object.assign(document.createElement('iframe'), "
           "{ src: '/one.html' }))"
        << "one.html" << false << false;
}

// The user's own starts are told from those a page makes by itself, whatever the engine
// calls them; a document is reported shown once it has come, not as a page asks for it.
void TestBrowser::startsSayWhoStartedThem()
{
    QFETCH(QString, step);
    QFETCH(QString, started);
    QFETCH(bool, byUser);
    QFETCH(bool, commits);
    auto browser = newBrowser();
    Recorder recorder(browser.get());
    const QString choices = m_server->url(QStringLiteral("choices"));
    browser->Navigate(m_server->url(QStringLiteral("one.html")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 1, loadTimeout);
    browser->Navigate(choices);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(QStringLiteral("complete")), 2, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.documents.value(1), choices, loadTimeout);
    const qsizetype before = recorder.byUser.size();
    const int silent = m_server->count("silent");

    QWebEnginePage *page = browser->view()->page();
    if (step.startsWith(QLatin1String("navigate:"))) {
        browser->Navigate(m_server->url(step.mid(9)));
    } else if (step.startsWith(QLatin1String("click:"))) {
        // As a user clicks: the pointer comes onto the element first.
        const QString id = step.mid(6);
        QSignalSpy hovered(page, &QWebEnginePage::linkHovered);
        const QPoint at = kelvane::test::centreOf(page, id);
        QVERIFY(kelvane::test::drawnOnce(page));
        kelvane::test::movePointer(browser->view(), at);
        if (id == QLatin1String("link"))
            QTRY_VERIFY_WITH_TIMEOUT(!hovered.isEmpty()
                                         && !hovered.constLast().value(0).toString().isEmpty(),
                                     loadTimeout);
        clickElement(browser->view(), id);
    } else if (step == QLatin1String("back")) {
        browser->GoBack();
    } else if (step == QLatin1String("refresh")) {
        browser->Refresh();
    } else {
        page->runJavaScript(step.mid(7));
    }
    QTRY_VERIFY_WITH_TIMEOUT(recorder.byUser.size() > before, loadTimeout);
    QCOMPARE(recorder.navigations().value(before), m_server->url(started));
    QCOMPARE(recorder.byUser.value(before), byUser);
    if (started == QLatin1String("silent")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->count("silent"), silent + 1, loadTimeout);
        QVERIFY(kelvane::test::queuedHaveRun());
        QCOMPARE(recorder.documents,
                 QStringList({ m_server->url(QStringLiteral("one.html")), choices }));
        browser->Stop();
    }
    if (commits)
        QTRY_COMPARE_WITH_TIMEOUT(recorder.documents.value(2), m_server->url(started), loadTimeout);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
