/*
 * Builds the about dialog at fixed pixel positions and leaves its value labels and icon empty for
 * the code that opens it to fill. The text labels come from one helper that sets font, colour and
 * place, and Qt's parent ownership frees the widgets with the dialog. A click on the button runs
 * through Button1Click to accept(), which ends a modal exec().
 */
#include "ui/About.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// The size is given in pixels, not points, so the text keeps fitting the fixed rectangles whatever
// the screen resolution.
QFont labelFont(bool bold = false)
{
    // "Arial" stands in for the Windows dialog face "MS Sans Serif" (fontconfig maps it to a
    // metric-compatible face).
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

// The parent owns the label. The height is 17 pixels, enough for one line of the 13 pixel font; a
// taller label is resized afterwards.
QLabel *label(QWidget *parent, int x, int y, int width, bool bold = false, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setFont(labelFont(bold));
    l->setStyleSheet(QStringLiteral("color: black;"));
    l->setGeometry(x, y, width, 17);
    return l;
}

}   // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // No layout moves the children, so the window must not change its size.
    setFixedSize(ClientWidth, ClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(10, 10, 351, 116);
    // Raised inner and lowered outer bevel: a sunken frame around a raised panel.
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    auto *inner = new QFrame(Panel1);
    // Inset by the 1 pixel line of Panel1 on each side: 351 - 2 = 349 wide, 116 - 2 = 114 high. It
    // is created before the labels and so lies beneath them.
    inner->setGeometry(1, 1, 349, 114);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inner->setLineWidth(1);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(10, 10, 40, 40);
    // A picture of another size is fitted to the 40 x 40 label.
    ProgramIcon->setScaledContents(true);
    ProductName = label(Panel1, 70, 10, 236, true);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = label(Panel1, 70, 35, 271);
    Version->setObjectName(QStringLiteral("Version"));
    Copyright = label(Panel1, 10, 65, 331);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Comments = label(Panel1, 10, 90, 331);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Replaces the helper's height of 17; the label now ends at 90 + 22 = 112, inside the panel's
    // 116.
    Comments->resize(331, 22);

    // The two captions never change, so no pointer to them is kept.
    label(this, 15, 140, 140, true, QStringLiteral("User:"));
    UserName = label(this, 160, 140, 204);
    UserName->setObjectName(QStringLiteral("UserName"));
    label(this, 15, 160, 140, true, QStringLiteral("Computer:"));
    ComputerName = label(this, 160, 160, 205);
    ComputerName->setObjectName(QStringLiteral("ComputerName"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(140, 190, 77, 33);
    QFont buttonFont = labelFont(true);
    Button1->setFont(buttonFont);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TAboutBox::Button1Click()
{
    accept();
}
