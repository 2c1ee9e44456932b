#pragma once

// What the GUI tests share: answering modal boxes, and a current directory of their own.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The named widget of parent's; a test cannot go on without it.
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

// While it lives, runs check on the next modal box or dialog that opens, then
// closes it with key (Qt::Key_unknown: rejects it). Counts what it handled.
class ModalHandler
{
public:
    ModalHandler(std::function<void(QWidget *)> check, Qt::Key key = Qt::Key_Return)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, check, key] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            m_timer.stop();
            ++m_handled;
            check(modal);
            if (!modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && key == Qt::Key_unknown)
                dialog->reject();
            else
                QTest::keyClick(modal, key);
        });
        m_timer.start();
    }
    int handled() const { return m_handled; }

private:
    QTimer m_timer;
    int m_handled = 0;
};

// A current directory of the test's own, with config.ini as given.
class ConfigDir
{
public:
    explicit ConfigDir(const QByteArray *content)
    {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        if (content) {
            QFile file(m_dir.filePath(QStringLiteral("config.ini")));
            if (file.open(QIODevice::WriteOnly))
                file.write(*content);
        }
    }
    ~ConfigDir() { QDir::setCurrent(m_previous); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace
