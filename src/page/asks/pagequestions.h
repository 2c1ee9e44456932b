#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QEventLoop;
class QMdiSubWindow;

namespace kelvane {

class QuestionPanel;

// A question that a page, or the engine on its behalf, puts to the user of one page
// window. It is shown inside that window, over its page, and blocks nothing else.
struct Question
{
    struct Field
    {
        QString label;
        QString value;
        bool secret = false; // typed text shown as dots, never read back into the panel
    };

    QString kind; // tells the kinds apart: "alert", "login", "permission", ...
    QString title = QStringLiteral("Kelvane");
    QString site; // the address of the asking site, shown under the title
    QString text;
    QStringList buttons; // the first is the default (Enter)
    int cancel = -1; // the button Escape and closing the window choose; -1: the last one
    QList<Field> fields;
    QString check; // a check box under the text, unticked, unless empty
    // Whether it takes the keyboard when its window holds it; a notice of what the page did
    // by itself leaves the keyboard where the user was typing.
    bool takesFocus = true;
};

struct Answer
{
    int button = -1; // index into Question::buttons
    QStringList fields; // what the fields hold, in order
    bool checked = false;
    // Answered by the window closing or by cancel(), not by the user.
    bool closed = false;
    // The wait of ask() ended unanswered, as the window is not the one the user works in.
    bool released = false;
    // Released with a question left open for its later answer: that question's number.
    int kept = 0;
};

// The questions of one page window, shown one at a time as a panel at the top of the area
// it covers; the rest wait in turn, and the panel shown counts them. Each is answered by its
// buttons, Enter, Escape, or the window closing.
class PageQuestions : public QWidget
{
    Q_OBJECT

public:
    // Covers `area` (the page's browser) and follows its size; a child of its parent.
    explicit PageQuestions(QWidget *area);
    ~PageQuestions() override;

    // Shows the question and waits, in a local event loop, for its answer; the rest of the
    // program goes on meanwhile, but for the engine, which runs nothing more until the wait
    // is over. So only the window the user works in (the frame's current one) waits: in any
    // other the answer is released at once, and the window that waits releases it as soon as
    // the user goes to another page window. A released question goes, unless `later` is
    // given: then it stays in turn, and `later` gets its answer. Waits nest: an inner one
    // ends first. The program quitting ends the wait too, with the cancel answer.
    Answer ask(const Question &question, std::function<void(const Answer &)> later = {});
    // Shows the question and returns at once; `done` runs once with the answer, or
    // with the cancel answer when the window goes first (at once, after dismiss()).
    // Returns the question's number.
    int offer(const Question &question, std::function<void(const Answer &)> done);
    // Answers every open question with its cancel button.
    void cancelAll();
    // Answers the open question of that number with its cancel button, as closing would.
    void cancel(int id);
    // Shows new text in the open question of that number (a count that goes up); false
    // once it has been answered.
    bool setText(int id, const QString &text);
    // For a window that is going: answers every open question with its cancel button,
    // and every question put from now on at once, unshown.
    void dismiss();
    bool dismissed() const { return m_dismissed; }

    // How many asks are waiting in a local loop now.
    int waiting() const { return m_waiting; }
    int count() const { return int(m_panels.size()); }
    // Whether the window is the one the user works in: the frame's current page window, or
    // a window in no frame.
    bool inFront() const;

Q_SIGNALS:
    // The last waiting ask has returned.
    void idle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Wait;

    QuestionPanel *add(const Question &question, std::function<void(const Answer &)> done,
                       bool holds = false);
    void finish(QuestionPanel *panel, const Answer &answer);
    void showFront(bool takeFocus);
    // Ends every wait unanswered.
    void release();
    QMdiSubWindow *pageWindow() const;
    // Whether the widget is in another page window of the same frame.
    bool inOtherWindow(QWidget *widget) const;
    void relayout();
    void relayoutLater();
    bool focusIsHere() const;

    QPointer<QWidget> m_area;
    QuestionPanel *find(int id) const;

    // In turn: the first is shown; questions a caller waits on come before the rest.
    QList<QuestionPanel *> m_panels;
    QList<std::shared_ptr<Wait>> m_waits;
    // Where the focus was before a panel took it, to go back there.
    QPointer<QWidget> m_returnFocus;
    int m_waiting = 0;
    int m_lastId = 0;
    bool m_dismissed = false;
    bool m_relayoutPosted = false;
};

} // namespace kelvane
