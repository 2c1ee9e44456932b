#include "browser/permissionmemory.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kelvane;
using Feature = QWebEnginePage::Feature;

// What the answers to permission questions are kept by: the site and the feature, and
// nothing else; and that each answer is told to whoever still asks the same.
class TestPermissionMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answer_data();
    void answer();
};

void TestPermissionMemory::answer_data()
{
    QTest::addColumn<QString>("answeredOrigin");
    QTest::addColumn<Feature>("answeredFeature");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("askedOrigin");
    QTest::addColumn<Feature>("askedFeature");
    QTest::addColumn<int>("expected"); // 1 allowed, 0 refused, -1 not answered

    const Feature where = QWebEnginePage::Geolocation;
    const Feature notify = QWebEnginePage::Notifications;
    QTest::newRow("allowed") << "https://a.test" << where << true << "https://a.test" << where << 1;
    QTest::newRow("refused") << "https://a.test" << where << false << "https://a.test" << where
                             << 0;
    QTest::newRow("another page of the site")
        << "https://a.test/one?x=1" << where << true << "https://a.test/two#end" << where << 1;
    QTest::newRow("with a user name")
        << "https://a.test" << where << false << "https://someone:secret@a.test/" << where << 0;
    QTest::newRow("a name in capitals")
        << "https://a.test" << where << true << "https://A.TEST" << where << 1;
    QTest::newRow("a name in another script, encoded")
        << "https://пример.рф" << notify << true << "https://xn--e1afmkfd.xn--p1ai" << notify << 1;
    QTest::newRow("another feature")
        << "https://a.test" << where << true << "https://a.test" << notify << -1;
    QTest::newRow("another host") << "https://a.test" << where << true << "https://b.test" << where
                                  << -1;
    QTest::newRow("a host under it")
        << "https://a.test" << where << true << "https://www.a.test" << where << -1;
    QTest::newRow("another port") << "http://127.0.0.1:8001" << where << true
                                  << "http://127.0.0.1:8002" << where << -1;
    QTest::newRow("another scheme")
        << "https://a.test" << where << true << "http://a.test" << where << -1;
}

void TestPermissionMemory::answer()
{
    QFETCH(QString, answeredOrigin);
    QFETCH(Feature, answeredFeature);
    QFETCH(bool, allowed);
    QFETCH(QString, askedOrigin);
    QFETCH(Feature, askedFeature);
    QFETCH(int, expected);

    PermissionMemory memory;
    const QUrl asked(askedOrigin);
    QVERIFY(!memory.answer(asked, askedFeature).has_value());
    QSignalSpy answered(&memory, &PermissionMemory::answered);
    memory.remember(QUrl(answeredOrigin), answeredFeature, allowed);

    const std::optional<bool> answer = memory.answer(asked, askedFeature);
    QCOMPARE(answer.has_value() ? int(*answer) : -1, expected);
    // Told at once, as given, for every window to compare with its own open questions.
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.at(0).at(0).toUrl(), QUrl(answeredOrigin));
    QCOMPARE(answered.at(0).at(1).value<Feature>(), answeredFeature);
    QCOMPARE(answered.at(0).at(2).toBool(), allowed);
    QCOMPARE(PermissionMemory::keyOf(QUrl(answeredOrigin), answeredFeature)
                 == PermissionMemory::keyOf(asked, askedFeature),
             expected != -1);
}

QTEST_GUILESS_MAIN(TestPermissionMemory)
#include "tst_permissionmemory.moc"
