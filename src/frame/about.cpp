/*
 * Builds a fixed-size dialog once and lets it be shown many times through execute(), which places
 * the box and blocks until it closes. OK and the close box both end in done(), which records the
 * position that the next execute() moves back to.
 */
#include "frame/about.h"

#include "ui/fonts.h"
#include "version.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// The parent owns the label. Plain text format keeps Qt from guessing at markup in the text.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // The children have fixed pixel positions and no layout, so the size must hold them: the
    // button ends at 104 + 113 = 217 across and 106 + 23 = 129 down.
    setFixedSize(223, 130);
    setFont(kelvane::designFont(8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Kelvane"), QRect(62, 0, 99, 16));
    Label1->setFont(kelvane::designFont(10, true));
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = makeLabel(this, "Label2",
                       QStringLiteral("Версия %1").arg(QLatin1String(kelvane::productVersion)),
                       QRect(62, 21, 99, 13));
    Label2->setAlignment(Qt::AlignCenter);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Автор программы: Команда Kelvane"),
                       QRect(11, 43, 193, 13));
    Label4 = makeLabel(this, "Label4", QStringLiteral("www.example.org"), QRect(56, 64, 109, 13));
    Label5 = makeLabel(this, "Label5", QStringLiteral("dev@example.org"), QRect(64, 80, 91, 13));
    for (QLabel *label : { Label3, Label4, Label5 })
        label->setAlignment(Qt::AlignCenter);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(104, 106, 113, 23);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TAboutBox::execute()
{
    // Runs once. With an available area of 1920 x 1040 at the origin, its centre is (959, 519), so
    // a 223 x 130 frame goes to (848, 455). Without a screen the position stays (0, 0).
    if (!m_shown) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_closedAt = frame.topLeft();
        }
        m_shown = true;
    }
    // Qt centres a dialog over its parent at every show; put it back where it was.
    move(m_closedAt);
    OKButton->setFocus();
    return exec();
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the box; only OK, Enter, the close box or Alt+F4 do.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would call reject() here; other keys still reach it, and Enter
        // clicks the default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::done(int result)
{
    // Taken while the box is still open: the base call hides it and ends exec().
    m_closedAt = pos();
    QDialog::done(result);
}
