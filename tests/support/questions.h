#pragma once

// Answering the questions a page window shows over its page (page/questions.h) as a user
// does. The engine waits on such a question inside a local event loop, so a test cannot
// answer it from its own code, which runs only once the wait is over: an answerer looks
// for new panels on a timer, which runs inside that loop.

#include "support/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace kelvane::test {

// The question panels a window shows now: of one kind, or of any.
inline QList<QWidget *> questionPanels(QWidget *window, const QString &kind = QString())
{
    QList<QWidget *> shown;
    for (QWidget *panel : window->findChildren<QWidget *>(QStringLiteral("PageQuestion"))) {
        if (!panel->isHidden() && (kind.isEmpty() || panel->property("kind").toString() == kind))
            shown << panel;
    }
    return shown;
}

// What the panel says of the questions waiting in turn behind it; empty when none do.
inline QString queuedText(QWidget *panel)
{
    auto *label = panel->findChild<QLabel *>(QStringLiteral("QuestionQueue"));
    return label && !label->isHidden() ? label->text() : QString();
}

// The panel's button with this text, or none.
inline QPushButton *questionButton(QWidget *panel, const QString &text)
{
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A question panel as the user saw it when it was answered.
struct SeenQuestion
{
    QString kind;
    QString title;
    QString site;
    QString text;
    QStringList buttons;
    QStringList fields; // what each field held
    QList<bool> secret; // whether each field shows dots
    QString check; // the check box's text; empty without one
    QString queued; // how many more wait in turn, as it says; empty when none do
    QPointer<QMdiSubWindow> window; // the page window it was shown in
    bool focused = false; // the keyboard focus was inside it
};

class QuestionAnswerer
{
public:
    // Runs for each question panel once it is shown, with the count of those before it.
    using Answer = std::function<void(QWidget *panel, int index)>;

    explicit QuestionAnswerer(Answer answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QuestionAnswerer(const QuestionAnswerer &) = delete;
    QuestionAnswerer &operator=(const QuestionAnswerer &) = delete;

    const QList<SeenQuestion> &seen() const { return m_seen; }
    int count() const { return int(m_seen.size()); }
    // How many times the answerer found an application-modal widget up.
    int modalsSeen() const { return m_modals; }

    // The panels shown now, in every window.
    static QList<QWidget *> shown()
    {
        QList<QWidget *> panels;
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() == QLatin1String("PageQuestion") && w->isVisible())
                panels << w;
        }
        return panels;
    }

    // The page window the panel is shown in.
    static QMdiSubWindow *windowOf(QWidget *panel)
    {
        for (QWidget *w = panel; w; w = w->parentWidget()) {
            if (auto *window = qobject_cast<QMdiSubWindow *>(w))
                return window;
        }
        return nullptr;
    }

    // The key, where the keyboard focus is; the panel itself when the focus is elsewhere.
    static void press(QWidget *panel, Qt::Key key)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && panel->isAncestorOf(focus) ? focus : panel, key);
    }
    static void click(QWidget *panel, const QString &button)
    {
        QPushButton *b = questionButton(panel, button);
        QVERIFY2(b, qPrintable(QStringLiteral("no button ") + button));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Types text into the field, over what it held.
    static void type(QWidget *panel, int field, const QString &text)
    {
        QLineEdit *edit = panel->findChildren<QLineEdit *>().value(field);
        QVERIFY(edit);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        typeKeys(edit, text);
    }
    static void tick(QWidget *panel)
    {
        auto *box = panel->findChild<QCheckBox *>();
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    }

private:
    static QString labelText(QWidget *panel, const char *name)
    {
        auto *label = panel->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }

    static SeenQuestion describe(QWidget *panel)
    {
        SeenQuestion seen;
        seen.kind = panel->property("kind").toString();
        seen.title = labelText(panel, "QuestionTitle");
        seen.site = labelText(panel, "QuestionSite");
        seen.text = labelText(panel, "QuestionText");
        for (QPushButton *b : panel->findChildren<QPushButton *>())
            seen.buttons << b->text();
        for (QLineEdit *edit : panel->findChildren<QLineEdit *>()) {
            seen.fields << edit->text();
            seen.secret << (edit->echoMode() == QLineEdit::Password);
        }
        if (auto *box = panel->findChild<QCheckBox *>())
            seen.check = box->text();
        seen.queued = queuedText(panel);
        seen.window = windowOf(panel);
        seen.focused = panel->isAncestorOf(QApplication::focusWidget());
        return seen;
    }

    void poll()
    {
        if (QApplication::activeModalWidget())
            ++m_modals;
        // A test that has failed may have left a question its code never gets past.
        if (QTest::currentTestFailed()) {
            for (QWidget *panel : shown())
                QTest::keyClick(panel, Qt::Key_Escape);
            return;
        }
        for (QWidget *panel : shown()) {
            if (m_known.contains(panel))
                continue;
            m_known << panel;
            // Answered in a turn of its own, in the loop that waits on it, after whatever
            // showing it still had to do.
            QTimer::singleShot(0, &m_timer, [this, panel = QPointer<QWidget>(panel)] {
                if (!panel || !panel->isVisible())
                    return;
                const int index = int(m_seen.size());
                m_seen << describe(panel);
                m_answer(panel, index);
            });
        }
    }

    Answer m_answer;
    QList<SeenQuestion> m_seen;
    QList<QPointer<QWidget>> m_known;
    int m_modals = 0;
    QTimer m_timer;
};

} // namespace kelvane::test
