#pragma once

// Finding the controls of a window by the names they are given.

#include <QComboBox>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

namespace kelvane::test {

// The named child of parent's; a test cannot go on without it.
template<typename T>
T *child(QObject *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// A page window's address box.
inline QComboBox *addressBox(QObject *page)
{
    return child<QComboBox>(page, "ComboBox1");
}

// Types text into the widget one key a character, as the user does, Cyrillic too
// (QTest::keyClicks takes only Latin letters).
inline void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace kelvane::test
