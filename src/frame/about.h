#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;

// The about box: name, version and author of the program.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Shows the box modally; centred the first time, afterwards where it was closed.
    int execute();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *OKButton = nullptr;
    QPoint m_closedAt;
    bool m_shown = false;
};
