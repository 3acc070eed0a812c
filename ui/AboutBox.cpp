/*
 * Lays out a small fixed-size window on absolute pixel coordinates: a bevelled panel with an icon
 * and four text lines, two captioned lines below it, and one button that closes the window. The
 * labels for the changing texts are made empty and are public, so the code that creates the window
 * fills them before showing it. Each widget has a Qt parent, which deletes it with the window.
 */
#include "ui/AboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

QFont labelFont(bool bold = false)
{
    // "Arial" stands in for the Windows dialog face "MS Sans Serif" (fontconfig maps it to a
    // metric-compatible face).
    QFont font(QStringLiteral("Arial"));
    // A size in pixels does not grow with the screen's dpi, so the text keeps fitting the 17 pixel
    // high labels.
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

QLabel *label(QWidget *parent, int x, int y, int width, bool bold = false, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setFont(labelFont(bold));
    l->setStyleSheet(QStringLiteral("color: black;"));
    l->setGeometry(x, y, width, 17);
    return l;
}

}   // namespace

AboutBox::AboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(ClientWidth, ClientHeight);

    InfoFrame = new QFrame(this);
    InfoFrame->setObjectName(QStringLiteral("InfoFrame"));
    InfoFrame->setGeometry(10, 10, 351, 116);
    // Raised inner and lowered outer bevel: a sunken frame around a raised panel.
    InfoFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    InfoFrame->setLineWidth(1);
    // Created before the labels, so it lies beneath them; one pixel in on each side, 351 x 116
    // leaves 349 x 114.
    auto *inner = new QFrame(InfoFrame);
    inner->setGeometry(1, 1, 349, 114);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inner->setLineWidth(1);

    ProgramIcon = new QLabel(InfoFrame);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(10, 10, 40, 40);
    ProgramIcon->setScaledContents(true);
    ProductName = label(InfoFrame, 70, 10, 236, true);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = label(InfoFrame, 70, 35, 271);
    Version->setObjectName(QStringLiteral("Version"));
    Copyright = label(InfoFrame, 10, 65, 331);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Comments = label(InfoFrame, 10, 90, 331);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Replaces the height of 17 that label() gave; from y 90 the taller label ends at 112, still
    // inside the inner panel.
    Comments->resize(331, 22);

    label(this, 15, 140, 140, true, QStringLiteral("User:"));
    UserName = label(this, 160, 140, 204);
    UserName->setObjectName(QStringLiteral("UserName"));
    label(this, 15, 160, 140, true, QStringLiteral("Computer:"));
    ComputerName = label(this, 160, 160, 205);
    ComputerName->setObjectName(QStringLiteral("ComputerName"));

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(140, 190, 77, 33);
    QFont buttonFont = labelFont(true);
    OkButton->setFont(buttonFont);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
}

void AboutBox::OkButtonClick()
{
    accept();
}
