#pragma once

#include <QtGlobal>

#include <optional>

namespace kelvane {

// Whether a page may start another download, and whether to ask first. A download of the
// user's own act is asked about as any download is (where to save it), and one that
// follows within a minute first asks, once, whether the page may download several files.
// One the page starts by itself is held, and waits for the user's answer: one at a time,
// and none for a minute after the user has refused one; the user's own go on meanwhile.
// Times are milliseconds on a clock that never goes back.
class DownloadGate
{
public:
    enum class Decision {
        Ask, // ask where to save it
        AskSeveral, // ask whether the page may download several files, then answer severalAnswered
        Refuse, // cancel it without a word
        Hold, // hold it until the user answers, then answer heldAnswered
    };
    static constexpr qint64 minuteMs = 60000;

    // A download from the page, of the user's act, at now.
    Decision request(qint64 nowMs);
    // One the page started by itself: Hold or Refuse.
    Decision unasked(qint64 nowMs);
    // The user's answer to the one held.
    void heldAnswered(bool saved, qint64 nowMs);
    // Its question (where to save it) has been answered: the minute runs from here.
    void asked(qint64 nowMs);
    // The answer to AskSeveral. Allowed, every download asks where to save it; refused,
    // every one is cancelled. Either holds while the page goes on downloading, until a
    // minute passes without a download from it, or reset().
    void severalAnswered(bool allowed, qint64 nowMs);
    // The user sent the page elsewhere: its next download is a first one again, and a
    // refusal of a held one is forgotten.
    void reset();

private:
    enum class State { Single, Asking, Allowed, Refused };
    State m_state = State::Single;
    std::optional<qint64> m_last; // the last download or answer; none since reset()
    bool m_holding = false;
    std::optional<qint64> m_heldRefused; // when the user last refused a held one
};

} // namespace kelvane
