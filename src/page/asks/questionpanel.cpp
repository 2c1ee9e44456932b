/*
 * Builds a panel from a Question and turns a click, Enter, Escape or a call of cancel() into one
 * Answer. All of these meet in choose(), which acts once and only after the owner has set
 * `finished`; it tells the owner first and the asker second. While the panel is open, its owner
 * may change the text and the queue count, and sizes it with fit().
 */
#include "page/asks/questionpanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvane {
namespace {

// The ellipsis comes on top of the limit: with `most` at 4000, a text of 4000 passes whole, and
// one of 4001 becomes 4000 characters and the ellipsis.
QString shortened(const QString &text, qsizetype most)
{
    return text.size() > most ? text.left(most) + QChar(0x2026) : text;
}

} // namespace

// An index outside the list counts as unset: with three buttons, both -1 and 3 give 2, the last.
// With no buttons the result is -1.
int QuestionPanel::cancelIndex(const Question &question)
{
    if (question.cancel >= 0 && question.cancel < question.buttons.size())
        return question.cancel;
    return int(question.buttons.size()) - 1;
}

QuestionPanel::QuestionPanel(const Question &question, std::function<void(const Answer &)> done,
                             QWidget *parent)
    : QFrame(parent), m_cancel(cancelIndex(question)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("PageQuestion"));
    setProperty("kind", question.kind);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Lets the panel itself hold the keyboard when focusFirst() finds neither a field nor a
    // button.
    setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(question.title, this);
    title->setObjectName(QStringLiteral("QuestionTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    if (!question.site.isEmpty()) {
        auto *site = label(question.site, QStringLiteral("QuestionSite"));
        // An address is shown whole up to its start; it must not stretch the window.
        site->setWordWrap(false);
        site->setMinimumWidth(1);
        layout->addWidget(site);
    }
    // A long text scrolls, so that it never pushes the buttons out of sight; a
    // question with no text yet may be given one (a count that goes up).
    m_text = label(shortened(question.text, shownText), QStringLiteral("QuestionText"));
    m_textArea = new QScrollArea(this);
    m_textArea->setObjectName(QStringLiteral("QuestionTextArea"));
    m_textArea->setFrameShape(QFrame::NoFrame);
    // Tab passes the text by, while a click still gives it the focus for scrolling with the keys.
    m_textArea->setFocusPolicy(Qt::ClickFocus);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setWidgetResizable(true);
    m_textArea->setBackgroundRole(QPalette::Window);
    m_textArea->viewport()->setBackgroundRole(QPalette::Window);
    m_textArea->setWidget(m_text);
    // fit() reads this state through isHidden(), which, unlike isVisible(), does not depend on the
    // panel being on screen.
    m_textArea->setVisible(!question.text.isEmpty());
    layout->addWidget(m_textArea);
    if (!question.fields.isEmpty()) {
        auto *form = new QFormLayout;
        for (const Question::Field &field : question.fields) {
            auto *edit = new QLineEdit(field.value, this);
            if (field.secret)
                edit->setEchoMode(QLineEdit::Password);
            edit->setAccessibleName(field.label);
            form->addRow(field.label, edit);
            // Kept in the order of Question::fields, which is the order the asker finds in
            // Answer::fields.
            m_fields << edit;
        }
        layout->addLayout(form);
    }
    if (!question.check.isEmpty()) {
        m_check = new QCheckBox(question.check, this);
        layout->addWidget(m_check);
    }
    auto *row = new QHBoxLayout;
    m_queue = label(QString(), QStringLiteral("QuestionQueue"));
    m_queue->setWordWrap(false);
    m_queue->hide();
    row->addWidget(m_queue);
    row->addStretch(1);
    for (int i = 0; i < question.buttons.size(); ++i) {
        auto *button = new QPushButton(question.buttons[i], this);
        // Leaves Enter on a focused button to keyPressEvent(), so that one place decides what it
        // chooses.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
        row->addWidget(button);
        m_buttons << button;
    }
    layout->addLayout(row);
}

// The height stays as the last fit() set it, so a longer text scrolls until the owner fits the
// panel again.
void QuestionPanel::setText(const QString &text)
{
    m_text->setText(shortened(text, shownText));
    m_textArea->setVisible(!text.isEmpty());
}

void QuestionPanel::setQueued(int more)
{
    if (more == m_queued)
        return;
    m_queued = more;
    m_queue->setText(QStringLiteral("Ещё вопросов: %1").arg(more));
    m_queue->setVisible(more > 0);
}

// Shares the height between the text and everything else. If the text needs 300, the rest takes
// 120 and `most` is 250, the text gets 130 and the result is 250. If `most` is 100, the text keeps
// its least height, say 30, and the result is 150, above `most`.
int QuestionPanel::fit(int width, int most)
{
    if (m_textArea->isHidden())
        return sizeHint().height();
    const QMargins margins = layout()->contentsMargins();
    const int full = m_text->heightForWidth(qMax(1, width - margins.left() - margins.right()));
    // True until the first fit: the maximum height is then Qt's huge default, and subtracting it
    // below would make `rest` meaningless. Fixing the height first makes the size hint contain
    // exactly what is subtracted.
    if (m_textArea->minimumHeight() != m_textArea->maximumHeight())
        m_textArea->setFixedHeight(full);
    // Measured around the text's present height, so that a height once set is set
    // again unchanged and no new layout request follows.
    const int rest = sizeHint().height() - m_textArea->maximumHeight();
    // Two lines stay readable however little room there is. A shorter text lowers this bound to
    // its own height, which also keeps it from passing the upper bound given to qBound().
    const int least = qMin(full, 2 * m_text->fontMetrics().lineSpacing());
    const int text = qBound(least, most - rest, full);
    m_textArea->setFixedHeight(text);
    return rest + text;
}

void QuestionPanel::focusFirst()
{
    if (!m_fields.isEmpty())
        m_fields.constFirst()->setFocus(Qt::OtherFocusReason);
    else if (!m_buttons.isEmpty())
        m_buttons.constFirst()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// Gets the keys that the focused child leaves unused, so Enter typed in a field answers with the
// first button.
void QuestionPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is the user's own answer, so it must not be marked as closed.
        cancel(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A button with the focus is the one Enter means; otherwise the first.
        const int focused = int(m_buttons.indexOf(qobject_cast<QPushButton *>(focusWidget())));
        choose(focused >= 0 ? focused : 0);
        return;
    }
    default:
        QFrame::keyPressEvent(event);
    }
}

QLabel *QuestionPanel::label(const QString &text, const QString &name)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(name);
    // Text from a page may contain tags; they are shown as characters and never formatted.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Before `finished` is set a call does nothing and leaves the panel unanswered, so a later one
// still counts. The flag goes up before the callbacks run, so a cancel() made from inside them
// returns at once.
void QuestionPanel::choose(int button, bool closed)
{
    if (m_answered || !finished)
        return;
    m_answered = true;
    Answer answer;
    answer.button = button;
    answer.closed = closed;
    for (QLineEdit *edit : std::as_const(m_fields))
        answer.fields << edit->text();
    answer.checked = m_check && m_check->isChecked();
    // A password typed stays in no widget once answered: setText, unlike clear(),
    // also empties the undo history.
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->setText(QString());
    // Taken into a local because nothing after finished() may touch a member: the asker still gets
    // its answer if the owner lets the panel go there.
    auto done = std::move(m_done);
    finished(this, answer);
    if (done)
        done(answer);
}

} // namespace kelvane
