#pragma once

// Answering the modal boxes and dialogs that open while a test drives the windows.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace kelvane::test {

// One modal box or dialog, as the user saw it.
struct SeenModal
{
    QString name; // its object name, or its class when it has none
    QString type; // its class
    bool message = false; // a message box, which says text
    QString text;
    bool stayedOpen = false; // still open after its answer, so it was rejected
};

// While it lives, answers every modal box or dialog that opens: the first with the first
// of answers, the next with the next, any after those with rest; and keeps what each was.
// An answer runs in the modal's own event loop, never in the slot that found the modal:
// a timer does not fire while its own slot runs, and an answer may open a modal that must
// be answered in turn. A modal still open once its answer has returned (a dialog that
// refused what it was given, an answer that failed half-way) is rejected, so that the
// test does not hang on it. Of two answerers alive, the newer one answers; the older
// one takes over again once the newer one has gone.
class ModalAnswerer
{
public:
    using Answer = std::function<void(QWidget *modal)>;

    explicit ModalAnswerer(QList<Answer> answers = {}, Answer rest = close())
        : m_answers(std::move(answers)), m_rest(std::move(rest))
    {
        alive().append(this);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~ModalAnswerer() { alive().removeOne(this); }
    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

    int handled() const { return int(m_seen.size()); }
    const QList<SeenModal> &seen() const { return m_seen; }

    QStringList names() const
    {
        QStringList out;
        for (const SeenModal &modal : m_seen)
            out << modal.name;
        return out;
    }

    // What the message boxes said, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const SeenModal &modal : m_seen) {
            if (modal.message)
                out << modal.text;
        }
        return out;
    }

    // Shows a box of the test's own through the event queue and waits until it has been
    // answered. Whatever the program had queued before has run by then, so a modal of the
    // program's that came late has been answered and kept first. The test's box is not
    // kept. False when it never came.
    bool flush()
    {
        auto answered = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            &m_timer,
            [answered] {
                QDialog probe;
                probe.setObjectName(QString::fromLatin1(probeName));
                probe.exec();
                *answered = true;
            },
            Qt::QueuedConnection);
        return QTest::qWaitFor([&] { return *answered; }, 10000);
    }

    // Presses key on the modal; Qt::Key_unknown rejects a dialog (anything else gets Escape).
    static Answer press(Qt::Key key)
    {
        return [key](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (key == Qt::Key_unknown && dialog)
                dialog->reject();
            else
                QTest::keyClick(modal, key == Qt::Key_unknown ? Qt::Key_Escape : key);
        };
    }

    // Closes it as its close box would.
    static Answer close() { return press(Qt::Key_unknown); }

    // Clicks the message box's button; anything but a message box is closed.
    static Answer click(QMessageBox::StandardButton button)
    {
        return [button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && box->button(button))
                box->button(button)->click();
            else
                close()(modal);
        };
    }

    // Runs look on the modal, then presses key unless look has closed it.
    static Answer after(std::function<void(QWidget *)> look, Qt::Key key = Qt::Key_Return)
    {
        return [look = std::move(look), key](QWidget *modal) {
            QPointer<QWidget> guard(modal);
            look(modal);
            if (guard && guard->isVisible())
                press(key)(modal);
        };
    }

private:
    static constexpr char probeName[] = "(the test's own box)";

    static SeenModal describe(QWidget *modal)
    {
        SeenModal seen;
        seen.type = QString::fromLatin1(modal->metaObject()->className());
        seen.name = modal->objectName().isEmpty() ? seen.type : modal->objectName();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.message = true;
            seen.text = box->text();
        } else if (auto *label = modal->findChild<QLabel *>(QStringLiteral("MessageText"))) {
            seen.message = true;
            seen.text = label->text();
        }
        return seen;
    }

    static QList<ModalAnswerer *> &alive()
    {
        static QList<ModalAnswerer *> answerers;
        return answerers;
    }

    void poll()
    {
        if (alive().constLast() != this)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_answering.contains(modal))
            return;
        if (modal->objectName() == QLatin1String(probeName) || modal == m_leftOpen) {
            if (modal == m_leftOpen) {
                m_seen[m_leftOpenIndex].stayedOpen = true;
                m_leftOpen = nullptr;
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        const qsizetype index = m_seen.size();
        m_seen.append(describe(modal));
        const Answer answer = index < m_answers.size() ? m_answers[index] : m_rest;
        m_answering.append(modal);
        QTimer::singleShot(0, &m_timer,
                           [this, answer, index, modal, guard = QPointer<QWidget>(modal)] {
                               if (guard)
                                   answer(guard);
                               m_answering.removeOne(modal);
                               // Once closed, the same dialog object may well be run again: that is
                               // a new modal.
                               if (guard && guard->isVisible()) {
                                   m_leftOpen = guard;
                                   m_leftOpenIndex = index;
                               }
                           });
    }

    QList<Answer> m_answers;
    Answer m_rest;
    QList<SeenModal> m_seen;
    QList<QWidget *> m_answering;
    QPointer<QWidget> m_leftOpen;
    qsizetype m_leftOpenIndex = 0;
    QTimer m_timer;
};

} // namespace kelvane::test
