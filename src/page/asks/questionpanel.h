#pragma once

#include "page/asks/pagequestions.h"

#include <QFrame>
#include <QList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace kelvane {

// One question shown, as a panel over the page: its title, the asking site, its text
// (scrolling when long), its fields, its check box and its buttons.
class QuestionPanel : public QFrame
{
public:
    // A page may hand over megabytes of text; a panel shows the start of it, this long.
    static constexpr qsizetype shownText = 4000;

    QuestionPanel(const Question &question, std::function<void(const Answer &)> done,
                  QWidget *parent);

    // The button Escape and closing choose.
    static int cancelIndex(const Question &question);

    // Closing the window, or the page going, answers with the cancel button.
    void cancel(bool closed = true) { choose(m_cancel, closed); }
    void setText(const QString &text);
    // How many questions wait in turn behind this one, shown while there are any.
    void setQueued(int more);
    // The height the panel takes at width, at most `most` when its text can scroll.
    int fit(int width, int most);
    void focusFirst();

    int id = 0;
    // Its asker waits on it in a local event loop.
    bool holds = false;
    // Whether it takes the focus when it comes to the front (Question::takesFocus).
    bool takesFocus = true;
    std::function<void(QuestionPanel *, const Answer &)> finished;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *label(const QString &text, const QString &name);
    void choose(int button, bool closed = false);

    int m_cancel;
    bool m_answered = false;
    std::function<void(const Answer &)> m_done;
    QList<QLineEdit *> m_fields;
    QList<QPushButton *> m_buttons;
    QCheckBox *m_check = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_queue = nullptr;
    int m_queued = 0;
    QScrollArea *m_textArea = nullptr;
};

} // namespace kelvane
