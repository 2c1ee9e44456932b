#include "core/downloadgate.h"

namespace kelvane {

DownloadGate::Decision DownloadGate::request(qint64 nowMs)
{
    const bool recent = m_last && nowMs - *m_last < minuteMs;
    m_last = nowMs;
    switch (m_state) {
    case State::Asking:
        // While the user decides, the page's further tries are dropped: it can try again.
        return Decision::Refuse;
    case State::Refused:
        if (recent)
            return Decision::Refuse;
        break;
    case State::Allowed:
        if (recent)
            return Decision::Ask;
        break;
    case State::Single:
        if (recent) {
            m_state = State::Asking;
            return Decision::AskSeveral;
        }
        break;
    }
    m_state = State::Single;
    return Decision::Ask;
}

void DownloadGate::asked(qint64 nowMs)
{
    m_last = nowMs;
}

void DownloadGate::severalAnswered(bool allowed, qint64 nowMs)
{
    m_state = allowed ? State::Allowed : State::Refused;
    m_last = nowMs;
}

DownloadGate::Decision DownloadGate::unasked(qint64 nowMs)
{
    if (m_holding || (m_heldRefused && nowMs - *m_heldRefused < minuteMs))
        return Decision::Refuse;
    m_holding = true;
    return Decision::Hold;
}

void DownloadGate::heldAnswered(bool saved, qint64 nowMs)
{
    m_holding = false;
    if (saved)
        m_heldRefused.reset();
    else
        m_heldRefused = nowMs;
}

void DownloadGate::reset()
{
    m_state = State::Single;
    m_last.reset();
    m_heldRefused.reset();
}

} // namespace kelvane
