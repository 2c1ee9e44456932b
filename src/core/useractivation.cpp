#include "core/useractivation.h"

namespace kelvane {

void UserActivation::input(qint64 nowMs)
{
    m_input = nowMs;
}

void UserActivation::userLoads()
{
    m_load = Load::Asked;
}

void UserActivation::loadStarted(qint64 nowMs)
{
    // A load the page starts while a press counts goes on counting, as the user's click
    // on a link does, however long the server takes to answer.
    if (m_load == Load::Asked || recent(m_input, nowMs))
        m_load = Load::Loading;
}

void UserActivation::loadEnded(qint64 nowMs, bool shown)
{
    // What ends before the user's load has started is the one it replaced.
    if (m_load != Load::Loading)
        return;
    m_load = Load::None;
    // What comes of it comes at once: the download it turned into.
    if (!shown)
        m_loadEnded = nowMs;
}

void UserActivation::documentShown()
{
    m_load = Load::None;
    m_input.reset();
    m_loadEnded.reset();
}

void UserActivation::stopped()
{
    m_load = Load::None;
    m_loadEnded.reset();
}

bool UserActivation::active(qint64 nowMs) const
{
    return m_load != Load::None || recent(m_input, nowMs) || recent(m_loadEnded, nowMs);
}

bool UserActivation::takeForDownload(qint64 nowMs)
{
    const bool users = active(nowMs);
    m_load = Load::None;
    m_loadEnded.reset();
    return users;
}

} // namespace kelvane
