#pragma once

#include <QClipboard>
#include <QComboBox>

#include <optional>

namespace kelvane {

class LineList;

// A page window's address box: an editable box over the window's history that
// completes what is typed inline, cuts what is pasted to a single line that
// fits, without a script scheme, and says when the user presses Enter to go to what it
// holds.
class AddressBox : public QComboBox
{
    Q_OBJECT

public:
    explicit AddressBox(QWidget *parent = nullptr);

    // The addresses the list shows and typing completes from.
    void setHistory(kelvane::LineList *history);

Q_SIGNALS:
    // Enter, in the box or in its open list; the text to go to is the box's by then.
    void enterPressed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void complete(const QString &text);
    void paste(QClipboard::Mode mode);
    void keepEditAsItIs();
    void putBackKeptEdit();

    // What the box held as its list began to change: the text, the cursor, the selection.
    struct Edit
    {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    kelvane::LineList *m_history = nullptr;
    bool m_typed = false; // the last key into the box typed a character
    std::optional<Edit> m_kept;
};

} // namespace kelvane
