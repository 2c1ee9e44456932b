#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <optional>

namespace kelvane {

// The user's answers to the permission questions of sites, by site and feature, until the
// program ends. Each answer is announced, so that the same question still open in another
// page window is answered with it.
class PermissionMemory : public QObject
{
    Q_OBJECT

public:
    explicit PermissionMemory(QObject *parent = nullptr);

    // What an answer is kept by: the site of the origin (scheme, host and port), fully
    // encoded, and the feature.
    using Key = QPair<QString, int>;
    static Key keyOf(const QUrl &origin, QWebEnginePage::Feature feature);

    // Whether the site was allowed the feature; nothing if it has not been answered.
    std::optional<bool> answer(const QUrl &origin, QWebEnginePage::Feature feature) const;
    void remember(const QUrl &origin, QWebEnginePage::Feature feature, bool allowed);

    // The questions of a key open now, in all page windows together.
    void questionOpened(const Key &key);
    void questionClosed(const Key &key);
    bool questionOpen(const Key &key) const { return m_open.contains(key); }

Q_SIGNALS:
    void answered(const QUrl &origin, QWebEnginePage::Feature feature, bool allowed);

private:
    QHash<Key, bool> m_answers;
    QHash<Key, int> m_open;
};

} // namespace kelvane
