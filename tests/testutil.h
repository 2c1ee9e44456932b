#pragma once

// What the GUI tests share: a current directory of their own.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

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
