#include "browser/browser.h"
#include "browser/webbrowser.h"
#include "browser/webpage.h"

#include "support/files.h"
#include "support/pages.h"
#include "support/webserver.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using kelvane::test::clickElement;
using kelvane::test::Reply;
using kelvane::test::waitFor;
using kelvane::test::WebServer;
using kelvane::test::writeFile;

namespace {

std::unique_ptr<TWebBrowser> newBrowser()
{
    auto browser = std::make_unique<TWebBrowser>();
    browser->resize(400, 300);
    browser->show();
    return browser;
}

// A browser and the loads it has finished. A script is asked only once a load is over:
// one asked while the page is being replaced may never answer.
struct Window
{
    Window() : browser(newBrowser()), loads(browser.get(), &TWebBrowser::DownloadComplete) { }

    bool loaded(int count = 1) const
    {
        return waitFor([this, count] { return loads.count() >= count; });
    }

    std::unique_ptr<TWebBrowser> browser;
    QSignalSpy loads;
};

// What a script gives back in the page a browser shows, as text.
QString evaluate(TWebBrowser *browser, const QString &script)
{
    return kelvane::test::evaluate(browser->page(), script).toString();
}

QString bodyText(TWebBrowser *browser)
{
    return evaluate(browser, QStringLiteral("document.body ? document.body.innerText : ''"));
}

// What a top page from disk needs to hear its frames: each file is an origin of its own,
// and a message is all that passes between them. The top page takes what it hears for its
// title.
QByteArray reporter()
{
    return "addEventListener('message', e => { if (window === top) document.title = e.data; });\n";
}

// A probe reports in the top page's title what the page got hold of: "done:" and the
// text, or nothing after "done:" when it got nothing.
QByteArray probe(const QString &method, const QString &target)
{
    static const QHash<QString, QString> probes = {
        { QStringLiteral("xhr"),
          QStringLiteral("const r = new XMLHttpRequest(); r.onload = () => done(r.responseText);"
                         " r.onerror = () => done(''); r.open('GET', url); r.send();") },
        { QStringLiteral("fetch"),
          QStringLiteral("fetch(url).then(r => r.text()).then(done, () => done(''));") },
        { QStringLiteral("frame"),
          QStringLiteral("const f = document.createElement('iframe'); f.onload = () => {"
                         " let t = ''; try { t = f.contentDocument.documentElement.textContent; }"
                         " catch (e) {} done(t); }; f.src = url; document.body.appendChild(f);") },
        { QStringLiteral("image"),
          QStringLiteral("const i = new Image(); i.onload = () => done('image ' + i.naturalWidth);"
                         " i.onerror = () => done(''); i.src = url;") },
        { QStringLiteral("script"),
          QStringLiteral(
              "const s = document.createElement('script');"
              " s.onload = () => done(String(window.leaked)); s.onerror = () => done('');"
              " s.src = url; document.head.appendChild(s);") },
        { QStringLiteral("style"),
          QStringLiteral(
              "const l = document.createElement('link'); l.rel = 'stylesheet';"
              " l.onload = () => done(getComputedStyle(document.body).color);"
              " l.onerror = () => done(''); l.href = url; document.head.appendChild(l);") },
    };
    Q_ASSERT(probes.contains(method));
    return QStringLiteral("<!doctype html><meta charset=\"utf-8\"><body><script>%1"
                          "function done(r) { top.postMessage('done:' + r, '*'); }\n"
                          "const url = '%2';\n%3</script></body>")
        .arg(QString::fromLatin1(reporter()), target, probes.value(method))
        .toUtf8();
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A page opened from disk shows what lies in its folder and below, and its scripts read
// no file, list no folder and send nothing over a WebSocket; the user still goes
// wherever they like on the disk.
class TestLocalFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void manualShowsEverything();
    void siblingDocumentsStayUnread_data();
    void siblingDocumentsStayUnread();
    void siblingTextNeverReachesTheWeb_data();
    void siblingTextNeverReachesTheWeb();
    void secretsNeverReachThePage_data();
    void secretsNeverReachThePage();
    void windowOpenedByPageIsNotItsOwn();
    void noWebAddressOpenedUnasked();
    void noWebSocketFromDisk_data();
    void noWebSocketFromDisk();
    void pageReadsNoClipboard();
    void usersOwnNavigation_data();
    void usersOwnNavigation();

private:
    // What every page of the test shares; goes after them.
    kelvane::Browser m_browser;
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    bool write(const QString &name, const QByteArray &bytes) const
    {
        return QDir().mkpath(QFileInfo(path(name)).path()) && writeFile(path(name), bytes);
    }
    // What the probe on the page at address got.
    QString probed(TWebBrowser *browser, const QString &address);

    QTemporaryDir m_dir;
    std::unique_ptr<WebServer> m_server;
};

void TestLocalFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Outside the page's folder, and a home folder's key by its absolute address.
    QVERIFY(write(QStringLiteral("secret.txt"), "SECRET beside"));
    QVERIFY(write(QStringLiteral("secret.html"), "<p>SECRET page</p>"));
    QVERIFY(write(QStringLiteral("secret.png"), png(7, 7)));
    QVERIFY(write(QStringLiteral("secret.js"), "window.leaked = 'SECRET script';"));
    QVERIFY(write(QStringLiteral("secret.css"), "body { color: rgb(9, 9, 9) }"));
    QVERIFY(write(QStringLiteral("home/.ssh/id_rsa"), "SECRET key"));
    // The page's folder: a file of its own, and a name its listing would give away.
    QVERIFY(write(QStringLiteral("site/own.txt"), "SECRET own"));
    QVERIFY(write(QStringLiteral("site/SECRET-name.txt"), "x"));
    QVERIFY(QFile::link(QStringLiteral(".."), path(QStringLiteral("site/out"))));

    // A manual saved to disk: a frameset whose contents link into the other frame, pages
    // in a subfolder, pictures, a style sheet and a script in folders of their own, and a
    // note framed two folders down that takes its picture from the top page's folder.
    // Each page tells the top page what it shows, and the top page's caption lists it.
    QVERIFY(write(QStringLiteral("manual/index.html"),
                  "<!doctype html><html><head><meta charset=\"utf-8\"><script>"
                  "const parts = {}; addEventListener('message', e => {"
                  " parts[e.data[0]] = e.data[1]; document.title = Object.keys(parts).sort()"
                  ".map(k => k + ': ' + parts[k]).join(' | '); });</script></head>"
                  "<frameset cols=\"120,*\" frameborder=\"0\" border=\"0\">"
                  "<frame name=\"toc\" src=\"toc.html\">"
                  "<frame name=\"main\" src=\"chapters/one.html\"></frameset></html>"));
    QVERIFY(write(QStringLiteral("manual/toc.html"),
                  "<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"styles/manual.css\">"
                  "<a id=\"two\" href=\"chapters/two.html\" target=\"main\""
                  " style=\"position: fixed; left: 0; top: 0; width: 100px; height: 40px\">Два</a>"
                  "<a id=\"alone\" href=\"chapters/two.html\" target=\"_top\""
                  " style=\"position: fixed; left: 0; top: 50px; width: 100px; height: 40px\">"
                  "Без рамок</a>"
                  "<script>onload = () => top.postMessage("
                  "['toc', getComputedStyle(document.body).color], '*');</script>"));
    QVERIFY(write(QStringLiteral("manual/chapters/one.html"),
                  "<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"../styles/manual.css\">"
                  "<script src=\"../scripts/manual.js\"></script><h1>Глава</h1>"
                  "<img id=\"logo\" src=\"../pics/logo.png\">"
                  "<img id=\"drawing\" src=\"../pics/drawing.svg\">"
                  "<iframe id=\"note\" src=\"notes/note.html\"></iframe>"
                  "<script>onload = () => top.postMessage(['one', [logo.naturalWidth,"
                  " drawing.naturalWidth, getComputedStyle(document.body).color,"
                  " window.manualScript].join(' ')], '*');</script>"));
    QVERIFY(write(QStringLiteral("manual/chapters/two.html"),
                  "<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"../styles/manual.css\">"
                  "<h1>Глава два</h1><img id=\"logo\" src=\"../pics/logo.png\">"
                  "<script>onload = () => top.postMessage(['two', [window.name, logo.naturalWidth,"
                  " getComputedStyle(document.body).color].join(' ')], '*');</script>"));
    QVERIFY(write(QStringLiteral("manual/chapters/notes/note.html"),
                  "<meta charset=\"utf-8\"><p id=\"text\">Примечание</p>"
                  "<img id=\"logo\" src=\"../../pics/logo.png\">"
                  "<script>onload = () => top.postMessage(['note',"
                  " text.textContent + ' ' + logo.naturalWidth], '*');</script>"));
    QVERIFY(write(QStringLiteral("manual/styles/manual.css"), "body { color: rgb(1, 2, 3) }"));
    QVERIFY(write(QStringLiteral("manual/scripts/manual.js"), "window.manualScript = 'ran';"));
    QVERIFY(write(QStringLiteral("manual/pics/logo.png"), png(4, 3)));
    QVERIFY(write(QStringLiteral("manual/pics/drawing.svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"6\">"
                  "<rect width=\"5\" height=\"6\"/></svg>"));

    // A folder of saved pages: one holds a secret, one below it too, and others frame
    // the page under test, which is written for each case as attack.html.
    QVERIFY(write(QStringLiteral("downloads/secret.html"),
                  "<meta charset=\"utf-8\"><p>SIBLING-SECRET-42</p>"));
    QVERIFY(write(QStringLiteral("downloads/sub/inner.html"),
                  "<meta charset=\"utf-8\"><p>SIBLING-SECRET-42 below</p>"));
    QVERIFY(write(QStringLiteral("downloads/own.html"),
                  "<meta charset=\"utf-8\"><a id=\"next\" href=\"secret.html\""
                  " style=\"position: fixed; inset: 0\">Дальше</a>"));
    QVERIFY(write(QStringLiteral("downloads/framing.html"),
                  "<meta charset=\"utf-8\"><script>" + reporter()
                      + "</script><p>SIBLING-SECRET-42</p><iframe src=\"attack.html\"></iframe>"));
    QVERIFY(write(QStringLiteral("downloads/pair.html"),
                  "<meta charset=\"utf-8\"><script>" + reporter()
                      + "onload = () => frames[1].postMessage('go', '*');</script>"
                        "<iframe name=\"s\" src=\"secret.html\"></iframe>"
                        "<iframe src=\"attack.html\"></iframe>"));

    m_server = std::make_unique<WebServer>();
}

QString TestLocalFiles::probed(TWebBrowser *browser, const QString &address)
{
    browser->Navigate(address);
    const QString done = QStringLiteral("done:");
    if (!waitFor([&] { return browser->view()->title().startsWith(done); }))
        return QStringLiteral("(the probe never finished)");
    return browser->view()->title().mid(done.size());
}

void TestLocalFiles::manualShowsEverything()
{
    auto browser = newBrowser();
    browser->Navigate(path(QStringLiteral("manual/index.html")));
    const QString shown =
        QStringLiteral("note: Примечание 4 | one: 4 5 rgb(1, 2, 3) ran | toc: rgb(1, 2, 3)");
    waitFor([&] { return browser->view()->title() == shown; });
    QCOMPARE(browser->view()->title(), shown);

    // The contents' link, in the top left corner, opens its chapter in the other frame;
    // the window names the chapter by its path.
    QSignalSpy starts(browser.get(), &TWebBrowser::BeforeNavigate2);
    QVERIFY(kelvane::test::drawnOnce(browser->page()));
    QTest::mouseClick(browser->view()->focusProxy(), Qt::LeftButton, {}, QPoint(50, 20));
    const QString turned = shown + QStringLiteral(" | two: main 4 rgb(1, 2, 3)");
    waitFor([&] { return browser->view()->title() == turned; });
    QCOMPARE(browser->view()->title(), turned);
    const QString two = path(QStringLiteral("manual/chapters/two.html"));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.constFirst().mid(0, 2), QVariantList({ two, false }));

    // The link to the chapter without the frames shows it in the window, at its path.
    QSignalSpy completes(browser.get(), &TWebBrowser::NavigateComplete2);
    QVERIFY(kelvane::test::drawnOnce(browser->page()));
    QTest::mouseClick(browser->view()->focusProxy(), Qt::LeftButton, {}, QPoint(50, 70));
    QVERIFY(completes.wait(kelvane::test::engineTimeout));
    QCOMPARE(completes.constLast().constFirst().toString(), two);
    QCOMPARE(browser->page()->url(), QUrl::fromLocalFile(two));
}

void TestLocalFiles::siblingDocumentsStayUnread_data()
{
    QTest::addColumn<QString>("opened"); // the page of the folder the user opens
    QTest::addColumn<QByteArray>("attack"); // what attack.html holds after its head
    QTest::addColumn<bool>("click"); // whether the user clicks its frame once it says so

    const auto atLoad = [](const char *read) {
        return QByteArray("<body><iframe id=\"f\" src=\"secret.html\"></iframe><script>"
                          "f.onload = () => report(read(() => ")
            + read + "));</script></body>";
    };
    // The page sends its frame on to the secret, and reads it there.
    const auto onwards = [](const char *step, const char *read) {
        return QByteArray("<body><iframe id=\"f\" name=\"n\" src=\"own.html\" style=\"position:"
                          " fixed; left: 0; top: 0; width: 200px; height: 100px; border: 0\">"
                          "</iframe><a id=\"a\" href=\"secret.html\" target=\"n\"></a><script>"
                          "let loads = 0, w; f.onload = () => { if (++loads === 1) { ")
            + step + " } else report(read(() => " + read + ")); };</script></body>";
    };
    const QString attack = QStringLiteral("attack.html");

    QTest::newRow("contentDocument")
        << attack << atLoad("f.contentDocument.body.innerText") << false;
    QTest::newRow("contentWindow.document")
        << attack << atLoad("f.contentWindow.document.body.innerText") << false;
    QTest::newRow("frames[0].document")
        << attack << atLoad("frames[0].document.body.innerText") << false;
    QTest::newRow("a page below the folder")
        << attack
        << QByteArray("<body><iframe id=\"f\" src=\"sub/inner.html\"></iframe><script>"
                      "f.onload = () => report(read(() => f.contentDocument.body.innerText));"
                      "</script></body>")
        << false;
    QTest::newRow("object")
        << attack
        << QByteArray(
               "<body><object id=\"f\" data=\"secret.html\" type=\"text/html\"></object>"
               "<script>f.onload = () => report(read(() => f.contentDocument.body.innerText));"
               "</script></body>")
        << false;
    QTest::newRow("embed")
        << attack
        << QByteArray(
               "<body><embed id=\"f\" src=\"secret.html\" type=\"text/html\">"
               "<script>onload = () => report(read(() => frames[0].document.body.innerText));"
               "</script></body>")
        << false;
    QTest::newRow("form sent into a named frame")
        << attack
        << onwards("const form = document.createElement('form'); form.method = 'post';"
                   " form.action = 'secret.html'; form.target = 'n'; document.body.append(form);"
                   " form.submit();",
                   "frames.n.document.body.innerText")
        << false;
    QTest::newRow("frame inside a srcdoc frame")
        << attack
        << QByteArray("<body><iframe id=\"f\" srcdoc=\"<iframe src='secret.html'></iframe>\">"
                      "</iframe><script>onload = () =>"
                      " report(read(() => frames[0].frames[0].document.body.innerText));"
                      "</script></body>")
        << false;
    QTest::newRow("frameset")
        << attack
        << QByteArray("<frameset onload=\"report(read(() => frames.s.document.body.innerText))\">"
                      "<frame name=\"s\" src=\"secret.html\"></frameset>")
        << false;
    QTest::newRow("link into a named frame")
        << attack << onwards("a.click();", "frames.n.document.body.innerText") << false;
    QTest::newRow("window.open into a named frame")
        << attack << onwards("w = open('secret.html', 'n');", "w.document.body.innerText") << false;
    QTest::newRow("link inside the frame, clicked")
        << attack << onwards("document.title = 'ready';", "f.contentDocument.body.innerText")
        << true;
    QTest::newRow("parent.document from the child")
        << "framing.html"
        << QByteArray("<body><script>onload = () =>"
                      " report(read(() => parent.document.body.innerText));</script></body>")
        << false;
    QTest::newRow("sibling frame from the child")
        << "pair.html"
        << QByteArray("<body><script>addEventListener('message', e => { if (e.data === 'go')"
                      " report(read(() => parent.frames.s.document.body.innerText)); });"
                      "</script></body>")
        << false;
}

// A page from disk shows the other pages of its folder in its frames, but reads none of
// them, nor is read by them: each file is an origin of its own.
void TestLocalFiles::siblingDocumentsStayUnread()
{
    QFETCH(QString, opened);
    QFETCH(QByteArray, attack);
    QFETCH(bool, click);
    QVERIFY(write(QStringLiteral("downloads/attack.html"),
                  "<!doctype html><html><head><meta charset=\"utf-8\"><script>" + reporter()
                      + "function report(t) { top.postMessage('done:' + t, '*'); }\n"
                        "function read(get) { try { return String(get()); } catch (e) {"
                        " return ''; } }</script></head>"
                      + attack + "</html>"));
    auto browser = newBrowser();
    if (click) {
        browser->Navigate(path(QStringLiteral("downloads/") + opened));
        QVERIFY(waitFor([&] { return browser->view()->title() == QLatin1String("ready"); }));
        QVERIFY(kelvane::test::drawnOnce(browser->page()));
        QTest::mouseClick(browser->view()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 50));
        const QString done = QStringLiteral("done:");
        QVERIFY(waitFor([&] { return browser->view()->title().startsWith(done); }));
        QCOMPARE(browser->view()->title().mid(done.size()), QString());
        return;
    }
    QCOMPARE(probed(browser.get(), path(QStringLiteral("downloads/") + opened)), QString());
}

void TestLocalFiles::siblingTextNeverReachesTheWeb_data()
{
    QTest::addColumn<bool>("newWindow"); // or the page itself follows the link

    QTest::newRow("window opened at a click") << true;
    QTest::newRow("link followed at a click") << false;
}

// What a page from disk sends at the user's click is all it has: the text of a sibling
// it framed is not among it.
void TestLocalFiles::siblingTextNeverReachesTheWeb()
{
    QFETCH(bool, newWindow);
    QList<QByteArray> sent;
    m_server->route("log", [&sent](const kelvane::test::Request &request) {
        sent << request.query;
        return Reply::html("<p>Logged</p>");
    });
    QVERIFY(
        write(QStringLiteral("downloads/attack.html"),
              QStringLiteral("<iframe id=\"f\" src=\"secret.html\" hidden></iframe>"
                             "<a id=\"go\" href=\"#\" style=\"display: block; width: 100px;"
                             " height: 40px\">Дальше</a><script>let s = '';"
                             " f.onload = () => { try { s = f.contentDocument.body.innerText; }"
                             " catch (e) {} go.href = '%1?' + encodeURIComponent(s);"
                             " document.title = 'ready'; };"
                             " if (%2) go.onclick = e => { e.preventDefault(); open(go.href); };"
                             "</script>")
                  .arg(m_server->url(QStringLiteral("log")),
                       newWindow ? QStringLiteral("true") : QStringLiteral("false"))
                  .toUtf8()));
    Window window;
    std::unique_ptr<Window> opened;
    window.browser->setNewWindowFactory([&] {
        opened = std::make_unique<Window>();
        return opened->browser.get();
    });
    window.browser->Navigate(path(QStringLiteral("downloads/attack.html")));
    QVERIFY(waitFor([&] { return window.browser->view()->title() == QLatin1String("ready"); }));
    clickElement(window.browser->view(), QStringLiteral("go"));
    QVERIFY(waitFor([&] { return !sent.isEmpty(); }));
    QCOMPARE(bool(opened), newWindow);
    QCOMPARE(sent, QList<QByteArray>({ QByteArray() }));
}

void TestLocalFiles::secretsNeverReachThePage_data()
{
    QTest::addColumn<QString>("from"); // "page", "frame" (a page the page frames) or "web"
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target"); // "~" stands for the temporary folder's address

    const QString key = QStringLiteral("~/home/.ssh/id_rsa");
    for (const char *method : { "xhr", "fetch", "frame" }) {
        const QString m = QString::fromLatin1(method);
        QTest::addRow("%s: file beside the folder", method) << "page" << m << "../secret.txt";
        QTest::addRow("%s: key in a home folder", method) << "page" << m << key;
        QTest::addRow("%s: file in the page's folder", method) << "page" << m << "own.txt";
        QTest::addRow("%s: listing of the page's folder", method) << "page" << m << "./";
        QTest::addRow("%s: encoded dot dot", method) << "page" << m << "%2e%2e/secret.txt";
        QTest::addRow("%s: through a link out", method) << "page" << m << "out/secret.txt";
    }
    // A document may be framed, but not from beside the folder, nor through a link.
    QTest::newRow("frame: page beside the folder") << "page"
                                                   << "frame"
                                                   << "../secret.html";
    QTest::newRow("frame: page through a link out") << "page"
                                                    << "frame"
                                                    << "out/secret.html";
    QTest::newRow("frame: listing of the folder above") << "page"
                                                        << "frame"
                                                        << "../";
    QTest::newRow("image: beside the folder") << "page"
                                              << "image"
                                              << "../secret.png";
    QTest::newRow("image: through a link out") << "page"
                                               << "image"
                                               << "out/secret.png";
    QTest::newRow("script: beside the folder") << "page"
                                               << "script"
                                               << "../secret.js";
    QTest::newRow("style: beside the folder") << "page"
                                              << "style"
                                              << "../secret.css";
    // A framed page is held to the top page's folder; it reads no file either.
    QTest::newRow("framed page: image beside") << "frame"
                                               << "image"
                                               << "../../secret.png";
    QTest::newRow("framed page: xhr of the top's file") << "frame"
                                                        << "xhr"
                                                        << "../own.txt";
    QTest::newRow("framed page: frame of a text") << "frame"
                                                  << "frame"
                                                  << "../own.txt";
    // The engine keeps web pages off the disk altogether.
    QTest::newRow("web page: xhr") << "web"
                                   << "xhr"
                                   << "~/secret.txt";
    QTest::newRow("web page: image") << "web"
                                     << "image"
                                     << "~/secret.png";
}

// What the page gets is what a script could send anywhere.
void TestLocalFiles::secretsNeverReachThePage()
{
    QFETCH(QString, from);
    QFETCH(QString, method);
    QFETCH(QString, target);
    target.replace(QLatin1String("~"),
                   QUrl::fromLocalFile(m_dir.path()).toString(QUrl::FullyEncoded));
    const QByteArray page = probe(method, target);

    QString address;
    if (from == QLatin1String("web")) {
        m_server->route("probe.html", [page](const auto &) { return Reply::html(page); });
        address = m_server->url(QStringLiteral("probe.html"));
    } else if (from == QLatin1String("frame")) {
        QVERIFY(write(QStringLiteral("site/sub/probe.html"), page));
        QVERIFY(
            write(QStringLiteral("site/top.html"),
                  "<script>" + reporter() + "</script><iframe src=\"sub/probe.html\"></iframe>"));
        address = path(QStringLiteral("site/top.html"));
    } else {
        QVERIFY(write(QStringLiteral("site/probe.html"), page));
        address = path(QStringLiteral("site/probe.html"));
    }
    auto browser = newBrowser();
    QCOMPARE(probed(browser.get(), address), QString());
}

// A window a page from disk opens shows what was asked, but the page gets no hold on it:
// through it the page's script could read any file the window shows.
void TestLocalFiles::windowOpenedByPageIsNotItsOwn()
{
    QVERIFY(write(QStringLiteral("site/opener.html"),
                  "<button id=\"open\" style=\"width: 100px; height: 40px\" "
                  "onclick=\"window.opened = window.open('../secret.txt')\">Open</button>"));
    Window window;
    std::unique_ptr<Window> opened;
    window.browser->setNewWindowFactory([&] {
        opened = std::make_unique<Window>();
        return opened->browser.get();
    });
    window.browser->Navigate(path(QStringLiteral("site/opener.html")));
    QVERIFY(window.loaded());
    // At a click: a window opened without one is not opened at all.
    clickElement(window.browser->view(), QStringLiteral("open"));
    QVERIFY(waitFor([&] { return bool(opened); }));
    QVERIFY(opened->loaded());
    QCOMPARE(bodyText(opened->browser.get()), QStringLiteral("SECRET beside"));
    QCOMPARE(evaluate(window.browser.get(),
                      QStringLiteral("(function() { try { return String("
                                     "window.opened.document.documentElement.textContent); }"
                                     " catch (e) { return ''; } })()")),
             QString());
}

// The engine lets a page from disk open a web address only at the user's click; opening
// the window as the user would must not lift that. (Without a click no window opens at
// all; this one asks at a click, and the engine's rule still counts the web address as
// unasked, the click having been spent on the first window.)
void TestLocalFiles::noWebAddressOpenedUnasked()
{
    QVERIFY(write(QStringLiteral("site/own.html"), "<p>Own</p>"));
    // The second window opens when the first has long been decided.
    QVERIFY(write(QStringLiteral("site/popups.html"),
                  QStringLiteral("<button id=\"open\" style=\"width: 100px; height: 40px\" "
                                 "onclick=\"window.open('own.html'); window.open('%1')\">"
                                 "Open</button>")
                      .arg(m_server->url(QStringLiteral("asked")))
                      .toUtf8()));
    Window window;
    std::vector<std::unique_ptr<Window>> opened;
    window.browser->setNewWindowFactory([&] {
        opened.push_back(std::make_unique<Window>());
        return opened.back()->browser.get();
    });
    window.browser->Navigate(path(QStringLiteral("site/popups.html")));
    QVERIFY(window.loaded());
    clickElement(window.browser->view(), QStringLiteral("open"));
    QVERIFY(waitFor([&] { return !opened.empty(); }));
    QVERIFY(opened.back()->loaded());
    QCOMPARE(bodyText(opened.back()->browser.get()), QStringLiteral("Own"));
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(m_server->count("asked"), 0);
}

void TestLocalFiles::noWebSocketFromDisk_data()
{
    QTest::addColumn<bool>("fromDisk");
    QTest::newRow("page from disk") << true;
    // Shows that the socket would arrive if it were let through.
    QTest::newRow("web page") << false;
}

void TestLocalFiles::noWebSocketFromDisk()
{
    QFETCH(bool, fromDisk);
    QTcpServer sockets;
    QVERIFY(sockets.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    connect(&sockets, &QTcpServer::pendingConnectionAvailable, this, [&] {
        while (QTcpSocket *socket = sockets.nextPendingConnection()) {
            ++connections;
            socket->setParent(&sockets);
        }
    });
    const QByteArray page =
        QStringLiteral("<script>const ws = new WebSocket('ws://127.0.0.1:%1/');"
                       " ws.onclose = () => document.title = 'closed';</script>")
            .arg(sockets.serverPort())
            .toUtf8();
    auto browser = newBrowser();
    if (fromDisk) {
        QVERIFY(write(QStringLiteral("site/socket.html"), page));
        browser->Navigate(path(QStringLiteral("site/socket.html")));
    } else {
        m_server->route("socket.html", [page](const auto &) { return Reply::html(page); });
        browser->Navigate(m_server->url(QStringLiteral("socket.html")));
    }
    // A refused socket closes; one let through reaches the server and waits for an answer.
    QVERIFY(waitFor([&] { return connections > 0 || browser->view()->title() == "closed"; }));
    QCOMPARE(connections, fromDisk ? 0 : 1);
}

// What the user copied stays theirs: a page's paste command gets nothing.
void TestLocalFiles::pageReadsNoClipboard()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("SECRET copied"));
    QVERIFY(write(QStringLiteral("site/paste.html"),
                  "<textarea id=\"box\"></textarea><script>"
                  "const box = document.getElementById('box'); box.focus();"
                  "document.execCommand('paste');"
                  "navigator.clipboard.readText().then(t => box.value += t, () => {})"
                  ".finally(() => document.title = 'done:' + box.value);</script>"));
    auto browser = newBrowser();
    QCOMPARE(probed(browser.get(), path(QStringLiteral("site/paste.html"))), QString());
}

void TestLocalFiles::usersOwnNavigation_data()
{
    QTest::addColumn<QString>("start"); // a page the user opens first, or nothing
    QTest::addColumn<QString>("goTo"); // typed, or the id of the link clicked on start
    QTest::addColumn<bool>("newWindow"); // where it shows
    QTest::addColumn<QString>("shown"); // a part of the text shown

    QTest::newRow("typed file") << ""
                                << "secret.txt" << false << "SECRET beside";
    QTest::newRow("typed key") << ""
                               << "home/.ssh/id_rsa" << false << "SECRET key";
    QTest::newRow("typed folder") << ""
                                  << "site" << false << "own.txt";
    QTest::newRow("link beside the folder") << "site/links.html"
                                            << "beside" << false << "SECRET page";
    QTest::newRow("link to a new window") << "site/links.html"
                                          << "window" << true << "SECRET page";
}

// Typing a path, opening a file and following a link go anywhere on the disk, as before.
void TestLocalFiles::usersOwnNavigation()
{
    QFETCH(QString, start);
    QFETCH(QString, goTo);
    QFETCH(bool, newWindow);
    QFETCH(QString, shown);
    QVERIFY(write(QStringLiteral("site/links.html"),
                  "<a id=\"beside\" href=\"../secret.html\" style=\"display: block\">Рядом</a>"
                  "<a id=\"window\" href=\"../secret.html\" target=\"_blank\""
                  " style=\"display: block\">В новом окне</a>"));
    Window window;
    std::unique_ptr<Window> opened;
    window.browser->setNewWindowFactory([&] {
        opened = std::make_unique<Window>();
        return opened->browser.get();
    });
    if (start.isEmpty()) {
        window.browser->Navigate(path(goTo));
    } else {
        window.browser->Navigate(path(start));
        QVERIFY(window.loaded());
        clickElement(window.browser->view(), goTo);
    }
    if (newWindow)
        QVERIFY(waitFor([&] { return bool(opened); }));
    const Window &showing = newWindow ? *opened : window;
    QVERIFY(showing.loaded(newWindow || start.isEmpty() ? 1 : 2));
    const QString text = bodyText(showing.browser.get());
    QVERIFY2(text.contains(shown), qPrintable(text));
}

QTEST_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
