/*
 * Maps a site and feature to the user's answer, and counts open questions under the same key.
 * Remembering an answer closes no question, so each questionOpened needs its own questionClosed.
 */
#include "browser/permissionmemory.h"

#include "core/address.h"

namespace kelvane {

PermissionMemory::PermissionMemory(QObject *parent) : QObject(parent)
{
}

PermissionMemory::Key PermissionMemory::keyOf(const QUrl &origin, QWebEnginePage::Feature feature)
{
    return { siteOf(origin).toString(QUrl::FullyEncoded), int(feature) };
}

std::optional<bool> PermissionMemory::answer(const QUrl &origin,
                                             QWebEnginePage::Feature feature) const
{
    const auto found = m_answers.constFind(keyOf(origin, feature));
    if (found == m_answers.cend())
        return std::nullopt;
    return *found;
}

void PermissionMemory::remember(const QUrl &origin, QWebEnginePage::Feature feature, bool allowed)
{
    // Stored before the signal, so that a receiver calling answer() already finds it.
    m_answers.insert(keyOf(origin, feature), allowed);
    Q_EMIT answered(origin, feature, allowed);
}

void PermissionMemory::questionOpened(const Key &key)
{
    ++m_open[key];
}

void PermissionMemory::questionClosed(const Key &key)
{
    const auto found = m_open.find(key);
    // With two windows asking, the first close leaves 1 and the second erases the key, which
    // questionOpen tests.
    if (found != m_open.end() && --*found <= 0)
        m_open.erase(found);
}

} // namespace kelvane
