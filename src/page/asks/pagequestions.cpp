#include "page/asks/pagequestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvane {
namespace {

// A page may hand over megabytes of text; a panel shows the start of it.
constexpr qsizetype shownText = 4000;

QString shortened(const QString &text, qsizetype most)
{
    return text.size() > most ? text.left(most) + QChar(0x2026) : text;
}

int cancelIndex(const Question &question)
{
    if (question.cancel >= 0 && question.cancel < question.buttons.size())
        return question.cancel;
    return int(question.buttons.size()) - 1;
}

// The answer of a question cancelled before it was shown.
Answer cancelAnswer(const Question &question)
{
    Answer answer;
    answer.button = cancelIndex(question);
    for (const Question::Field &field : question.fields)
        answer.fields << field.value;
    return answer;
}

} // namespace

class PageQuestions::Panel : public QFrame
{
public:
    Panel(const Question &question, std::function<void(const Answer &)> done, QWidget *parent)
        : QFrame(parent), m_cancel(cancelIndex(question)), m_done(std::move(done))
    {
        setObjectName(QStringLiteral("PageQuestion"));
        setProperty("kind", question.kind);
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Raised);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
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
        m_textArea->setFocusPolicy(Qt::ClickFocus);
        m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_textArea->setWidgetResizable(true);
        m_textArea->setBackgroundRole(QPalette::Window);
        m_textArea->viewport()->setBackgroundRole(QPalette::Window);
        m_textArea->setWidget(m_text);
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
                m_fields << edit;
            }
            layout->addLayout(form);
        }
        if (!question.check.isEmpty()) {
            m_check = new QCheckBox(question.check, this);
            layout->addWidget(m_check);
        }
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        for (int i = 0; i < question.buttons.size(); ++i) {
            auto *button = new QPushButton(question.buttons[i], this);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
            row->addWidget(button);
            m_buttons << button;
        }
        layout->addLayout(row);
    }

    // Closing the window, or the page going, answers with the cancel button.
    void cancel(bool closed = true) { choose(m_cancel, closed); }

    void setText(const QString &text)
    {
        m_text->setText(shortened(text, shownText));
        m_textArea->setVisible(!text.isEmpty());
    }

    int id = 0;

    // The height the panel takes at width, at most `most` when its text can scroll.
    int fit(int width, int most)
    {
        if (m_textArea->isHidden())
            return sizeHint().height();
        const QMargins margins = layout()->contentsMargins();
        const int full = m_text->heightForWidth(qMax(1, width - margins.left() - margins.right()));
        if (m_textArea->minimumHeight() != m_textArea->maximumHeight())
            m_textArea->setFixedHeight(full);
        // Measured around the text's present height, so that a height once set is set
        // again unchanged and no new layout request follows.
        const int rest = sizeHint().height() - m_textArea->maximumHeight();
        const int least = qMin(full, 2 * m_text->fontMetrics().lineSpacing());
        const int text = qBound(least, most - rest, full);
        m_textArea->setFixedHeight(text);
        return rest + text;
    }

    void focusFirst()
    {
        if (!m_fields.isEmpty())
            m_fields.constFirst()->setFocus(Qt::OtherFocusReason);
        else if (!m_buttons.isEmpty())
            m_buttons.constFirst()->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }

    std::function<void(Panel *, const Answer &)> finished;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Escape:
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

private:
    QLabel *label(const QString &text, const QString &name)
    {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    }

    void choose(int button, bool closed = false)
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
        auto done = std::move(m_done);
        finished(this, answer);
        if (done)
            done(answer);
    }

    int m_cancel;
    bool m_answered = false;
    std::function<void(const Answer &)> m_done;
    QList<QLineEdit *> m_fields;
    QList<QPushButton *> m_buttons;
    QCheckBox *m_check = nullptr;
    QLabel *m_text = nullptr;
    QScrollArea *m_textArea = nullptr;
};

PageQuestions::PageQuestions(QWidget *area) : QWidget(area->parentWidget()), m_area(area)
{
    setObjectName(QStringLiteral("PageQuestions"));
    area->installEventFilter(this);
    hide();
}

PageQuestions::~PageQuestions()
{
    cancelAll();
}

Answer PageQuestions::ask(const Question &question)
{
    Answer result = cancelAnswer(question);
    if (m_dismissed)
        return result;
    bool finished = false;
    QEventLoop loop;
    QPointer<Panel> panel = add(question, [&](const Answer &answer) {
        result = answer;
        finished = true;
        loop.exit();
    });
    QPointer<PageQuestions> self(this);
    ++m_waiting;
    if (!finished)
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return result;
    // The program quitting ends every loop; the panel must not outlive what its answer
    // would be written to.
    if (!finished && panel)
        panel->cancel();
    if (--m_waiting == 0)
        Q_EMIT idle();
    return result;
}

int PageQuestions::offer(const Question &question, std::function<void(const Answer &)> done)
{
    if (m_dismissed) {
        if (done)
            done(cancelAnswer(question));
        return 0;
    }
    return add(question, std::move(done))->id;
}

void PageQuestions::cancelAll()
{
    // Newest first, as the waits they end are nested that way.
    while (!m_panels.isEmpty())
        m_panels.constFirst()->cancel();
}

void PageQuestions::cancel(int id)
{
    if (Panel *panel = find(id))
        panel->cancel();
}

bool PageQuestions::setText(int id, const QString &text)
{
    Panel *panel = find(id);
    if (!panel)
        return false;
    panel->setText(text);
    relayout();
    return true;
}

PageQuestions::Panel *PageQuestions::find(int id) const
{
    for (Panel *panel : m_panels) {
        if (panel->id == id)
            return panel;
    }
    return nullptr;
}

void PageQuestions::dismiss()
{
    m_dismissed = true;
    cancelAll();
}

namespace {

// Where the focus goes in the page's area when it has nowhere to go back to: the
// first thing there that takes it (the page itself), rather than the area's frame.
QWidget *focusTargetIn(QWidget *area)
{
    if (area->focusPolicy() != Qt::NoFocus || area->focusProxy())
        return area;
    const QList<QWidget *> inside = area->findChildren<QWidget *>();
    for (QWidget *w : inside) {
        if (w->isVisible() && (w->focusPolicy() != Qt::NoFocus || w->focusProxy()))
            return w;
    }
    return area;
}

} // namespace

bool PageQuestions::focusIsHere() const
{
    // A question of a window in the background must not pull the user away from the one
    // being worked in; without any focus, the frame's current page window takes it.
    QWidget *owner = parentWidget();
    while (owner && !qobject_cast<QMdiSubWindow *>(owner) && !owner->isWindow())
        owner = owner->parentWidget();
    if (!owner)
        return false;
    if (QWidget *focus = QApplication::focusWidget())
        return owner->isAncestorOf(focus) || owner == focus;
    auto *page = qobject_cast<QMdiSubWindow *>(owner);
    return !page || !page->mdiArea() || page->mdiArea()->currentSubWindow() == page;
}

PageQuestions::Panel *PageQuestions::add(const Question &question,
                                         std::function<void(const Answer &)> done)
{
    auto *panel = new Panel(question, std::move(done), this);
    panel->id = ++m_lastId;
    panel->finished = [this](Panel *p, const Answer &answer) { finish(p, answer); };
    panel->installEventFilter(this);
    const bool takeFocus = focusIsHere();
    if (takeFocus && !m_returnFocus) {
        QWidget *focus = QApplication::focusWidget();
        if (!isAncestorOf(focus))
            m_returnFocus = focus;
    }
    m_panels.prepend(panel);
    // Shown before it is measured: the layout counts hidden widgets as empty.
    show();
    raise();
    panel->show();
    relayout();
    if (takeFocus)
        panel->focusFirst();
    return panel;
}

void PageQuestions::finish(Panel *panel, const Answer &)
{
    const bool hadFocus = panel->isAncestorOf(QApplication::focusWidget());
    m_panels.removeOne(panel);
    panel->removeEventFilter(this);
    panel->hide();
    panel->deleteLater();
    relayout();
    if (m_panels.isEmpty()) {
        hide();
        if (hadFocus) {
            if (m_returnFocus && m_returnFocus->isVisible())
                m_returnFocus->setFocus(Qt::OtherFocusReason);
            else if (m_area)
                focusTargetIn(m_area)->setFocus(Qt::OtherFocusReason);
        }
        m_returnFocus = nullptr;
    } else if (hadFocus) {
        m_panels.constFirst()->focusFirst();
    }
}

void PageQuestions::relayout()
{
    m_relayoutPosted = false;
    if (!m_area)
        return;
    // Newest on top, each as tall as its wrapped text needs; a long text scrolls so that
    // the newest panel fits the page's area, and older ones are cut off below.
    constexpr int margin = 8;
    const QRect area = m_area->geometry();
    const int width = qMax(1, area.width() - 2 * margin);
    int y = margin / 2;
    for (Panel *panel : std::as_const(m_panels)) {
        const int height = panel->fit(width, qMax(1, area.height() - y - margin / 2));
        panel->setGeometry(margin, y, width, height);
        y += height + margin / 2;
    }
    setGeometry(area.x(), area.y(), area.width(), qMin(area.height(), y));
}

void PageQuestions::relayoutLater()
{
    if (m_relayoutPosted)
        return;
    m_relayoutPosted = true;
    QMetaObject::invokeMethod(this, &PageQuestions::relayout, Qt::QueuedConnection);
}

bool PageQuestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            relayout();
        // A window shown again (restored) shows its panels' contents only now.
        else if (event->type() == QEvent::Show)
            relayoutLater();
    } else if (event->type() == QEvent::LayoutRequest
               && std::any_of(m_panels.cbegin(), m_panels.cend(),
                              [watched](Panel *panel) { return panel == watched; })) {
        relayoutLater();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvane
