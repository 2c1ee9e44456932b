#pragma once

#include "core/textfile.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QFileDialog;
class QMenuBar;
class QPlainTextEdit;

// The one text window: shows the text of a local file, lets the user edit it
// and saves it. It is only ever hidden, never destroyed before the program ends.
class TForm2 : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the frame's shared open dialog: the chosen name, or nothing when cancelled.
    using OpenDialog = std::function<std::optional<QString>()>;

    explicit TForm2(OpenDialog openDialog = {}, QWidget *parent = nullptr);
    ~TForm2() override;

    // The page menu's "show as text": clears the text, loads the file and
    // brings the window to the front; on failure says so, the text stays
    // empty and the window is not shown.
    void showFileAsText(const QString &fileName);
    // The page menu's "save to disk": loads the file (the text is replaced
    // only when that works), asks where to save it and saves it there. Any
    // failure says so. The window is neither shown nor hidden.
    void saveFileAs(const QString &fileName);

    // The steps the commands are made of; each throws kelvane::Failure.
    // The text, and the encoding it is saved in, are replaced only when the
    // file could be read; the text is saved in the encoding its file was read
    // in. Cleared text, and text typed where no file was read, is Windows-1251.
    void loadFile(const QString &fileName);
    void saveFile(const QString &fileName) const;
    void clearText();
    QFileDialog *saveDialog();
    // Runs SaveDialog1: the chosen name, or nothing when cancelled.
    std::optional<QString> executeSaveDialog();

private:
    void createSaveDialog();

    void N1Click(); // "Сохранить на диск"
    void N2Click(); // "Открыть"
    void N3Click(); // "Выйти"

    OpenDialog m_openDialog;
    kelvane::TextEncoding m_encoding = kelvane::TextEncoding::Windows1251;

    QPlainTextEdit *Memo1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
};
