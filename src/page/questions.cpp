#include "page/questions.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
        if (!question.text.isEmpty())
            layout->addWidget(
                label(shortened(question.text, shownText), QStringLiteral("QuestionText")));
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
    void cancel() { choose(m_cancel); }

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
            cancel();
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

    void choose(int button)
    {
        if (m_answered || !finished)
            return;
        m_answered = true;
        Answer answer;
        answer.button = button;
        for (QLineEdit *edit : std::as_const(m_fields))
            answer.fields << edit->text();
        answer.checked = m_check && m_check->isChecked();
        // A password typed stays in no widget once answered.
        for (QLineEdit *edit : std::as_const(m_fields))
            edit->clear();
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
    Answer result;
    result.button = cancelIndex(question);
    bool finished = false;
    QEventLoop loop;
    add(question, [&](const Answer &answer) {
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
    if (--m_waiting == 0)
        Q_EMIT idle();
    return result;
}

void PageQuestions::offer(const Question &question, std::function<void(const Answer &)> done)
{
    add(question, std::move(done));
}

void PageQuestions::cancelAll()
{
    // Newest first, as the waits they end are nested that way.
    while (!m_panels.isEmpty())
        m_panels.constFirst()->cancel();
}

PageQuestions::Panel *PageQuestions::add(const Question &question,
                                         std::function<void(const Answer &)> done)
{
    auto *panel = new Panel(question, std::move(done), this);
    panel->finished = [this](Panel *p, const Answer &answer) { finish(p, answer); };
    m_panels.prepend(panel);
    panel->show();
    relayout();
    show();
    raise();
    panel->focusFirst();
    return panel;
}

void PageQuestions::finish(Panel *panel, const Answer &)
{
    const bool hadFocus = panel->isAncestorOf(QApplication::focusWidget());
    m_panels.removeOne(panel);
    panel->hide();
    panel->deleteLater();
    relayout();
    if (m_panels.isEmpty()) {
        hide();
        if (hadFocus && m_area)
            m_area->setFocus(Qt::OtherFocusReason);
    } else if (hadFocus) {
        m_panels.constFirst()->focusFirst();
    }
}

void PageQuestions::relayout()
{
    if (!m_area)
        return;
    // Newest on top, each as tall as its wrapped text needs; what does not fit the
    // page's area is cut off below.
    constexpr int margin = 8;
    const QRect area = m_area->geometry();
    const int width = qMax(1, area.width() - 2 * margin);
    int y = margin / 2;
    for (Panel *panel : std::as_const(m_panels)) {
        const int height =
            panel->hasHeightForWidth() ? panel->heightForWidth(width) : panel->sizeHint().height();
        panel->setGeometry(margin, y, width, height);
        y += height + margin / 2;
    }
    setGeometry(area.x(), area.y(), area.width(), qMin(area.height(), y));
}

bool PageQuestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvane
