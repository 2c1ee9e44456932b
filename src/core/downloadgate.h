#pragma once

#include <QtGlobal>

#include <optional>

namespace kelvane {

// Whether a page may start another download, and whether to ask first. The engine does
// not say whether the user clicked, so a page's first download is asked about as any
// download is (where to save it), and one that follows within a minute first asks, once,
// whether the page may download several files. Times are milliseconds on a clock that
// never goes back.
class DownloadGate
{
public:
    enum class Decision {
        Ask, // ask where to save it
        AskSeveral, // ask whether the page may download several files, then answer severalAnswered
        Refuse, // cancel it without a word
    };
    static constexpr qint64 minuteMs = 60000;

    // A download from the page, at now.
    Decision request(qint64 nowMs);
    // Its question (where to save it) has been answered: the minute runs from here.
    void asked(qint64 nowMs);
    // The answer to AskSeveral. Allowed, every download asks where to save it; refused,
    // every one is cancelled. Either holds while the page goes on downloading, until a
    // minute passes without a download from it, or reset().
    void severalAnswered(bool allowed, qint64 nowMs);
    // The user sent the page elsewhere: its next download is a first one again.
    void reset();

private:
    enum class State { Single, Asking, Allowed, Refused };
    State m_state = State::Single;
    std::optional<qint64> m_last; // the last download or answer; none since reset()
};

} // namespace kelvane
