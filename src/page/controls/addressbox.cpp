#include "page/controls/addressbox.h"

#include "core/address.h"
#include "core/codepage.h"
#include "core/linelist.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <utility>

namespace kelvane {

namespace {

// A single-line box never holds a line break: what is pasted ends at the first one.
qsizetype lineEndIn(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n\\x{0}]"));
    return text.indexOf(lineEnd);
}

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

AddressBox::AddressBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    QLineEdit *edit = lineEdit();
    // The box's own Enter and focus-out handling would swap the typed text for a
    // history entry in that entry's letter case.
    QObject::disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
    QObject::disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    // A line edit cuts its text at 32767 characters; a longer address would show cut
    // and be navigated to cut. The engine itself takes addresses up to 2 MiB.
    edit->setMaxLength(2 * 1024 * 1024);
    view()->installEventFilter(this);
    // Pastes go through paste(); a drop would go round it.
    edit->installEventFilter(this);
    edit->setAcceptDrops(false);
    connect(edit, &QLineEdit::textEdited, this, &AddressBox::complete);
    connect(edit, &QLineEdit::textChanged, this, [edit](const QString &text) {
        const qsizetype cut = lineEndIn(text);
        if (cut >= 0)
            edit->setText(text.left(cut));
    });
}

void AddressBox::setHistory(LineList *history)
{
    m_history = history;
    setModel(history);
    // The box's current entry is a row of the list: as rows come, go or move under it, the
    // box would take another row's text, and name a page that is not shown (a frame's
    // address replacing an entry, say). What it shows is the window's to set, or the user's.
    // Connected after the box's own handlers, so the text is put back after they ran.
    connect(history, &QAbstractItemModel::rowsAboutToBeInserted, this, &AddressBox::keepEditAsItIs);
    connect(history, &QAbstractItemModel::rowsInserted, this, &AddressBox::putBackKeptEdit);
    connect(history, &QAbstractItemModel::rowsAboutToBeRemoved, this, &AddressBox::keepEditAsItIs);
    connect(history, &QAbstractItemModel::rowsRemoved, this, &AddressBox::putBackKeptEdit);
    connect(history, &QAbstractItemModel::modelAboutToBeReset, this, &AddressBox::keepEditAsItIs);
    connect(history, &QAbstractItemModel::modelReset, this, &AddressBox::putBackKeptEdit);
}

void AddressBox::keepEditAsItIs()
{
    const QLineEdit *edit = lineEdit();
    if (!m_kept)
        m_kept = Edit { edit->text(), edit->cursorPosition(), edit->selectionStart(),
                        int(edit->selectedText().size()) };
}

void AddressBox::putBackKeptEdit()
{
    const std::optional<Edit> kept = std::exchange(m_kept, std::nullopt);
    QLineEdit *edit = lineEdit();
    if (!kept || edit->text() == kept->text)
        return;
    edit->setText(kept->text);
    // A selection made from its end keeps the cursor at its start, as it was.
    if (kept->selectionStart >= 0) {
        const bool fromEnd = kept->selectionStart == kept->cursor;
        edit->setSelection(fromEnd ? kept->selectionStart + kept->selectionLength
                                   : kept->selectionStart,
                           fromEnd ? -kept->selectionLength : kept->selectionLength);
    } else {
        edit->setCursorPosition(kept->cursor);
    }
}

bool AddressBox::event(QEvent *event)
{
    // The box itself has the focus; its line edit only gets keys handed on.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            m_typed = false;
            paste(QClipboard::Clipboard);
            return true;
        }
        // Key code 13 is both Enter keys, whatever the modifiers; the box still gets the key.
        if (isEnter(key))
            Q_EMIT enterPressed();
        m_typed = !key->text().isEmpty() && key->text().front().isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
    // What an input method commits (dead keys, compose, composition) is typed too.
    if (event->type() == QEvent::InputMethod)
        m_typed = !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    return QComboBox::event(event);
}

bool AddressBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()) {
        // The list opens on the entry the box holds, if any: not on whichever
        // entry was picked last, which Enter would then open in place of the text.
        if (event->type() == QEvent::Show && m_history) {
            QAbstractItemView *list = view();
            const qsizetype row = m_history->find(codepage::encode(currentText()));
            list->selectionModel()->setCurrentIndex(row < 0 ? QModelIndex()
                                                            : list->model()->index(int(row), 0),
                                                    QItemSelectionModel::ClearAndSelect);
        }
        // With its list open the box hands Enter to the list, which puts the
        // highlighted entry into the box: that is what is gone to, after;
        // with none highlighted, the text as it stands.
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event)))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    hidePopup();
                    Q_EMIT enterPressed();
                },
                Qt::QueuedConnection);
    }
    if (watched == lineEdit()) {
        // A paste key that reaches the line edit itself goes through paste() too.
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            m_typed = false;
            paste(QClipboard::Clipboard);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // The edit menu of the box, with its "Paste" going through paste().
            std::unique_ptr<QMenu> menu(lineEdit()->createStandardContextMenu());
            const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
            for (QAction *action : menu->actions()) {
                if (action->text().section(u'\t', 0, 0) == pasteText) {
                    action->disconnect();
                    connect(action, &QAction::triggered, this,
                            [this] { paste(QClipboard::Clipboard); });
                }
            }
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()) {
            paste(QClipboard::Selection);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void AddressBox::paste(QClipboard::Mode mode)
{
    // The line edit's own paste copies the box's text once for every character
    // that does not fit: a long clipboard froze the window. What fits, up to the
    // first line break, goes in at once.
    QString text = QGuiApplication::clipboard()->text(mode);
    const qsizetype cut = lineEndIn(text);
    if (cut >= 0)
        text.truncate(cut);
    // A page that asks the user to paste its script here would have it run in itself.
    text = withoutScriptScheme(text);
    QLineEdit *edit = lineEdit();
    const qsizetype room = edit->maxLength() - (edit->text().size() - edit->selectedText().size());
    text.truncate(std::max<qsizetype>(0, room));
    edit->insert(text);
}

void AddressBox::complete(const QString &text)
{
    // Only typing completes: erasing a completion must not bring it back, and
    // pasted text stays as pasted.
    if (!std::exchange(m_typed, false) || text.isEmpty() || !m_history)
        return;
    QLineEdit *edit = lineEdit();
    if (edit->cursorPosition() != text.size())
        return;
    const qsizetype found = m_history->findPrefix(codepage::encode(text));
    if (found < 0)
        return;
    const QString entry = codepage::decode(m_history->get(found));
    if (entry.size() <= text.size())
        return;
    // The typed characters stay as typed; the rest is selected, so the next key replaces it.
    edit->setText(text + entry.mid(text.size()));
    edit->setSelection(int(edit->text().size()), -int(entry.size() - text.size()));
}

} // namespace kelvane
