#include "browser/webbrowser.h"
#include "browser/webpage.h"
#include "frame/mainform.h"
#include "page/controls/findbar.h"
#include "page/window/pagewindow.h"
#include "ui/fonts.h"

#include "support/pages.h"
#include "support/pagewindows.h"
#include "support/program.h"
#include "support/webserver.h"
#include "support/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using namespace kelvane;
using namespace kelvane::test;

namespace {

// A page of paragraphs, each holding text.
QByteArray paragraphs(const QByteArray &title, const QList<QByteArray> &texts)
{
    QByteArray page = "<!DOCTYPE html><meta charset=\"utf-8\"><title>" + title
        + "</title><body style=\"background: white; color: black\">";
    for (const QByteArray &text : texts)
        page += "<p>" + text + "</p>";
    return page;
}

// The word the count test looks for, 17 times, each in a paragraph of its own.
QByteArray seventeenCats()
{
    QList<QByteArray> texts;
    for (int i = 1; i <= 17; ++i)
        texts << "кошка номер " + QByteArray::number(i);
    return paragraphs("Кошки", texts);
}

// The pixels of the page painted in the colours the engine marks matches with: yellow
// for each, orange for the active one. The scroll bar, which marks them too, is left out.
int markedPixels(QWebEngineView *view)
{
    const QImage image = view->grab().toImage();
    int marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() - 20; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 230 && c.blue() < 100 && c.green() > 120)
                ++marked;
        }
    }
    return marked;
}

// The colour the field shows beside its text.
QColor fieldColour(QLineEdit *field)
{
    const QImage image = field->grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() / 2);
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 160 && c.blue() < 160;
}

bool isWhite(const QColor &c)
{
    return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}

// Any active match of all of them.
QRegularExpression ofAll(int all)
{
    return QRegularExpression(QStringLiteral("^[1-9][0-9]* из %1$").arg(all));
}

bool hasCyrillic(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]")));
}

} // namespace

class TestFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stepsThroughMatches();
    void caseOption_data();
    void caseOption();
    void notFoundTurnsRed();
    void closing_data();
    void closing();
    void navigationClearsTheCount();
    void fitsTheWindow();

private:
    TMainForm &frame() { return m_program->frame(); }
    // A page window showing the page at path.
    TMDIChild *showPage(const char *path);
    // That, with its find bar open.
    TMDIChild *openOn(const char *path);
    QLineEdit *field() { return child<QLineEdit>(m_page, "FindField"); }
    QString count() { return child<QLabel>(m_page, "FindCount")->text(); }

    std::unique_ptr<WebServer> m_server;
    std::unique_ptr<Program> m_program;
    TMDIChild *m_page = nullptr;
};

void TestFind::initTestCase()
{
    m_server = std::make_unique<WebServer>();
    m_server->route("cats", [](const Request &) { return Reply::html(seventeenCats()); });
    m_server->route("two", [](const Request &) {
        return Reply::html(paragraphs("Две", { "кошка и ещё одна кошка" }));
    });
    m_server->route("case", [](const Request &) {
        return Reply::html(paragraphs(
            "Регистр", { "Города: Москва москва МОСКВА Москвич Apple apple APPLE Москва" }));
    });
}

void TestFind::init()
{
    m_program = std::make_unique<Program>(QByteArray());
    QVERIFY(m_program->start());
}

void TestFind::cleanup()
{
    m_page = nullptr;
    m_program.reset();
}

TMDIChild *TestFind::showPage(const char *path)
{
    m_page = newPage(frame());
    if (!m_page || !typeAddress(m_page, m_server->url(QString::fromLatin1(path)), engineTimeout))
        return nullptr;
    return m_page;
}

TMDIChild *TestFind::openOn(const char *path)
{
    if (!showPage(path))
        return nullptr;
    m_page->findBar()->open();
    return m_page;
}

void TestFind::stepsThroughMatches()
{
    QVERIFY(openOn("cats"));
    FindBar *bar = m_page->findBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), field());
    QCOMPARE(count(), QString());

    // Typing is enough; the first match is the active one. A search overtaken by the
    // next letter says nothing, though the engine answers it with "no match".
    for (const QChar c : QStringLiteral("кошка")) {
        typeKeys(field(), QString(c));
        QVERIFY2(count() != QStringLiteral("Не найдено"), qPrintable(field()->text()));
        QVERIFY(isWhite(fieldColour(field())));
    }
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 17"), engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(markedPixels(m_page->browser()->view()) > 0, engineTimeout);

    QTest::keyClick(field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("2 из 17"), engineTimeout);
    QTest::mouseClick(child<QToolButton>(m_page, "FindNext"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("3 из 17"), engineTimeout);
    // A click leaves the focus in the field, where Enter goes on.
    QCOMPARE(QApplication::focusWidget(), field());
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("2 из 17"), engineTimeout);
    QTest::mouseClick(child<QToolButton>(m_page, "FindPrevious"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 17"), engineTimeout);

    // Both ways round the ends.
    bar->findPrevious();
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("17 из 17"), engineTimeout);
    QTest::keyClick(field(), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 17"), engineTimeout);
    bar->findNext();
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("2 из 17"), engineTimeout);
    QCOMPARE(field()->text(), QStringLiteral("кошка"));
}

void TestFind::caseOption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anyCase");
    QTest::addColumn<int>("caseSensitive");

    // The page: "Города: Москва москва МОСКВА Москвич Apple apple APPLE Москва".
    QTest::newRow("Cyrillic, small") << "москва" << 4 << 1;
    QTest::newRow("Cyrillic, capital first") << "Москва" << 4 << 2;
    QTest::newRow("Cyrillic, a word's start") << "Москв" << 5 << 3;
    QTest::newRow("Cyrillic, mixed, nowhere as typed") << "мОсКвА" << 4 << 0;
    QTest::newRow("Latin, small") << "apple" << 3 << 1;
    QTest::newRow("Latin, capitals") << "APPLE" << 3 << 1;
}

void TestFind::caseOption()
{
    QFETCH(QString, text);
    QFETCH(int, anyCase);
    QFETCH(int, caseSensitive);

    QVERIFY(openOn("case"));
    auto *box = child<QCheckBox>(m_page, "FindCase");
    QCOMPARE(box->text(), QStringLiteral("Учитывать регистр"));
    QVERIFY(!box->isChecked());
    typeKeys(field(), text);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из %1").arg(anyCase), engineTimeout);

    // A changed option searches again at once.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    if (caseSensitive == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("Не найдено"), engineTimeout);
        QTRY_VERIFY(isRed(fieldColour(field())));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ofAll(caseSensitive).match(count()).hasMatch(), engineTimeout);
        QVERIFY(!isRed(fieldColour(field())));
    }
    QCOMPARE(QApplication::focusWidget(), field());

    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ofAll(anyCase).match(count()).hasMatch(), engineTimeout);
    QTRY_VERIFY(!isRed(fieldColour(field())));
}

void TestFind::notFoundTurnsRed()
{
    QVERIFY(openOn("cats"));
    QVERIFY(isWhite(fieldColour(field())));
    typeKeys(field(), QStringLiteral("кошка"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 17"), engineTimeout);
    QVERIFY(isWhite(fieldColour(field())));

    typeKeys(field(), QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("Не найдено"), engineTimeout);
    QTRY_VERIFY(isRed(fieldColour(field())));
    QTRY_COMPARE_WITH_TIMEOUT(markedPixels(m_page->browser()->view()), 0, engineTimeout);
    // Asked again, the answer stays.
    QTest::keyClick(field(), Qt::Key_Return);
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("Не найдено"), engineTimeout);
    QVERIFY(isRed(fieldColour(field())));

    // Matching again, the field is as it was.
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(ofAll(17).match(count()).hasMatch(), engineTimeout);
    QTRY_VERIFY(isWhite(fieldColour(field())));
    QTRY_VERIFY_WITH_TIMEOUT(markedPixels(m_page->browser()->view()) > 0, engineTimeout);

    // An empty field has nothing to count and marks nothing.
    typeKeys(field(), QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("Не найдено"), engineTimeout);
    field()->selectAll();
    QTest::keyClick(field(), Qt::Key_Delete);
    QCOMPARE(field()->text(), QString());
    QCOMPARE(count(), QString());
    QTRY_VERIFY(isWhite(fieldColour(field())));
    QTest::keyClick(field(), Qt::Key_Return);
    QCOMPARE(count(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(markedPixels(m_page->browser()->view()), 0, engineTimeout);
}

void TestFind::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape in the field") << "field";
    QTest::newRow("Escape on the case box") << "case box";
    QTest::newRow("the close button") << "button";
}

void TestFind::closing()
{
    QFETCH(QString, how);
    QVERIFY(openOn("cats"));
    QWebEngineView *view = m_page->browser()->view();
    FindBar *bar = m_page->findBar();
    typeKeys(field(), QStringLiteral("кошка"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 17"), engineTimeout);
    QTest::keyClick(field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("2 из 17"), engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(markedPixels(view) > 0, engineTimeout);

    // Escape means more in the program; inside the bar it is the bar's.
    QAction elsewhere;
    elsewhere.setShortcut(Qt::Key_Escape);
    elsewhere.setShortcutContext(Qt::ApplicationShortcut);
    frame().addAction(&elsewhere);
    QSignalSpy taken(&elsewhere, &QAction::triggered);

    if (how == QLatin1String("field")) {
        QTest::keyClick(field(), Qt::Key_Escape);
    } else if (how == QLatin1String("case box")) {
        auto *box = child<QCheckBox>(m_page, "FindCase");
        box->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        QTest::mouseClick(child<QToolButton>(m_page, "FindClose"), Qt::LeftButton);
    }
    QVERIFY(bar->isHidden());
    QCOMPARE(taken.count(), 0);
    frame().removeAction(&elsewhere);
    // The focus is in the page again, and its marks are gone; the active match is left
    // selected, as a browser leaves it.
    QVERIFY(view->focusProxy());
    QTRY_COMPARE(QApplication::focusWidget(), view->focusProxy());
    QTRY_COMPARE_WITH_TIMEOUT(markedPixels(view), 0, engineTimeout);
    QCOMPARE(evaluate(view->page(), QStringLiteral("window.getSelection().toString()")).toString(),
             QStringLiteral("кошка"));

    // Opened again, the text is there to be typed over, and found again.
    bar->open();
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), field());
    QCOMPARE(field()->selectedText(), QStringLiteral("кошка"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("2 из 17"), engineTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(markedPixels(view) > 0, engineTimeout);
}

void TestFind::navigationClearsTheCount()
{
    QVERIFY(openOn("cats"));
    FindBar *bar = m_page->findBar();
    typeKeys(field(), QStringLiteral("кошкаz"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("Не найдено"), engineTimeout);
    QTRY_VERIFY(isRed(fieldColour(field())));

    // The bar stays with its text; what it said was about the page that went.
    QVERIFY(typeAddress(m_page, m_server->url(QStringLiteral("two")), engineTimeout));
    QVERIFY(bar->isVisible());
    QCOMPARE(field()->text(), QStringLiteral("кошкаz"));
    QCOMPARE(count(), QString());
    QTRY_VERIFY(isWhite(fieldColour(field())));

    QTest::keyClick(field(), Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 2"), engineTimeout);
    QTest::keyClick(field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("2 из 2"), engineTimeout);

    // The same text counts the next page from its start.
    QVERIFY(typeAddress(m_page, m_server->url(QStringLiteral("cats")), engineTimeout));
    QCOMPARE(count(), QString());
    QTest::keyClick(field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("1 из 17"), engineTimeout);
}

void TestFind::fitsTheWindow()
{
    QVERIFY(showPage("cats"));
    FindBar *bar = m_page->findBar();
    QVERIFY(bar->isHidden());
    auto *toolBar = child<QToolBar>(m_page, "ToolBar1");
    auto *statusBar = child<QStatusBar>(m_page, "StatusBar1");
    auto *middle = child<QWidget>(m_page, "PageMiddle");
    const QSize window = m_page->size();
    const QRect tools = toolBar->geometry();
    const QRect status = statusBar->geometry();
    const int pageHeight = middle->height();

    // Between the page and the status bar, taking its room from the page alone.
    bar->open();
    QTRY_VERIFY(bar->isVisible() && bar->height() > 0);
    QTRY_COMPARE(middle->height(), pageHeight - bar->height());
    QCOMPARE(m_page->size(), window);
    QCOMPARE(toolBar->geometry(), tools);
    QCOMPARE(statusBar->geometry(), status);
    QCOMPARE(bar->geometry().top(), middle->geometry().bottom() + 1);
    QCOMPARE(bar->geometry().bottom() + 1, statusBar->geometry().top());
    QCOMPARE(bar->width(), middle->width());

    // In the window's design face, every control named in Russian.
    QCOMPARE(child<QLabel>(m_page, "FindLabel")->text(), QStringLiteral("Найти:"));
    for (QWidget *w : bar->findChildren<QWidget *>())
        QCOMPARE(w->font(), designFont());
    for (QToolButton *b : bar->findChildren<QToolButton *>()) {
        QVERIFY2(hasCyrillic(b->accessibleName()), qPrintable(b->objectName()));
        QVERIFY2(hasCyrillic(b->toolTip()), qPrintable(b->objectName()));
        QVERIFY(b->isVisible() && b->width() > 0);
    }
    QVERIFY(hasCyrillic(field()->accessibleName()));

    // A narrow window stays as narrow.
    bar->closeBar();
    QTRY_COMPARE(middle->height(), pageHeight);
    m_page->resize(260, window.height());
    const QSize narrow = m_page->size();
    bar->open();
    QTRY_VERIFY(bar->isVisible());
    // Whatever the opening set going, a layout or a resize, has run by then.
    QVERIFY(queuedHaveRun());
    QCOMPARE(m_page->size(), narrow);
}

KELVANE_PROGRAM_TEST_MAIN(TestFind)

#include "tst_find.moc"
