/*
 * Shows two kinds of modal box, each holding its caller in a nested event loop until it is closed.
 * The plain message is a dialog laid out by hand: its label is measured first, then the box is
 * sized, and only then centred. The failure report is a QMessageBox whose text may first gain a
 * full stop. Both take the active window as parent and show their text literally, so markup in it
 * is not interpreted.
 */
#include "ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kelvane {
namespace {

QScreen *currentScreen()
{
    if (QWidget *w = QApplication::activeWindow())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

void centreOnScreen(QWidget *box, QScreen *screen)
{
    // With no screen to measure against, the box keeps its default position.
    if (!screen)
        return;
    QRect frame = box->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box->move(frame.topLeft());
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("Kelvane");
}

void showMessage(const QString &text)
{
    QScreen *screen = currentScreen();
    // A dialog of our own: QMessageBox caps its text at 500 pixels and
    // centres itself on its parent.
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(applicationTitle());
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                       | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *label = new QLabel(text, &box);
    label->setObjectName(QStringLiteral("MessageText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (screen) {
        // The label's own word wrap narrows short texts to a few words a line;
        // a text wraps only where it would pass half the screen's width.
        const int half = screen->availableGeometry().width() / 2;
        // With 1920 pixels available, half is 960: a text 200 wide gets a 200-wide label, a longer
        // one wraps at 960. The huge height only keeps the measuring from being bounded downwards.
        const QRect lines = label->fontMetrics().boundingRect(
            QRect(0, 0, half, std::numeric_limits<int>::max() / 2),
            Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, text);
        label->setFixedWidth(std::min(half, lines.width()));
    }

    auto *ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(label);
    layout->addLayout(buttons);

    // Centring works from the box's size, so style and layout must have settled it before.
    box.ensurePolished();
    box.adjustSize();
    centreOnScreen(&box, screen);
    ok->setFocus();
    // Escape rejects, Enter presses the default button: both end the box.
    box.exec();
}

QString failureReportText(const QString &text)
{
    // Code units are compared: "d" (0x64) is above "." (0x2E) and gets the stop, ")" (0x29) does
    // not. Emptiness is tested first because back() needs a character.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showFailureReport(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), failureReportText(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("FailureReport"));
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

} // namespace kelvane
