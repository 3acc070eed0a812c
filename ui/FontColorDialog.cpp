/*
 * Builds a modal form for a font's face, size, style and colour, with a sample line that follows
 * the input. Execute() runs the whole round: it loads the caller's FontChoice into the widgets,
 * waits for the user and writes the widgets' values back on confirmation. The widgets hold the
 * state of the choice except for the colour, which lives in m_colour. Every change ends in
 * updateSample(), which redraws the sample from that state.
 */
#include "ui/FontColorDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

FontColorDialog::FontColorDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Schriftart"));

    CBFace = new QFontComboBox(this);
    CBFace->setEditable(true);
    CBFace->setMinimumWidth(220);
    EdSize = new QSpinBox(this);
    EdSize->setRange(1, 999);
    EdSize->setSuffix(QStringLiteral(" pt"));
    CBBold = new QCheckBox(QStringLiteral("Fett"), this);
    CBItalic = new QCheckBox(QStringLiteral("Kursiv"), this);
    CBUnderline = new QCheckBox(QStringLiteral("Unterstrichen"), this);
    CBStrikeOut = new QCheckBox(QStringLiteral("Durchgestrichen"), this);
    ColorButton = new QPushButton(this);
    ColorButton->setObjectName(QStringLiteral("ColorButton"));
    ColorButton->setFixedSize(60, 22);
    ColorButton->setToolTip(QStringLiteral("Schriftfarbe wählen ..."));
    // A push button in a dialog can become the default button when it has the focus; switched off
    // here, so that Enter does not open the colour picker.
    ColorButton->setAutoDefault(false);
    LbSample = new QLabel(QStringLiteral("AaBbÄäÖöÜü 0123"), this);
    LbSample->setAlignment(Qt::AlignCenter);
    LbSample->setFixedHeight(70);
    LbSample->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The label must fill its own background for the white Window colour set below to show.
    LbSample->setAutoFillBackground(true);
    QPalette samplePalette = LbSample->palette();
    samplePalette.setColor(QPalette::Window, Qt::white);
    LbSample->setPalette(samplePalette);

    auto *styles = new QHBoxLayout;
    for (QCheckBox *box : {CBBold, CBItalic, CBUnderline, CBStrikeOut}) {
        styles->addWidget(box);
        // The slots take no arguments; Qt drops the signal's value, and updateSample() reads the
        // widgets itself.
        connect(box, &QCheckBox::toggled, this, &FontColorDialog::updateSample);
    }
    styles->addStretch(1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Schriftart:"), CBFace);
    form->addRow(QStringLiteral("Größe:"), EdSize);
    form->addRow(QStringLiteral("Stil:"), styles);
    form->addRow(QStringLiteral("Farbe:"), ColorButton);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LbSample);
    layout->addWidget(buttons);

    connect(ColorButton, &QPushButton::clicked, this, &FontColorDialog::pickColour);
    connect(CBFace, &QComboBox::currentTextChanged, this, &FontColorDialog::updateSample);
    connect(EdSize, &QSpinBox::valueChanged, this, &FontColorDialog::updateSample);
    updateSample();
}

// A size of 0 or less counts as not set and becomes 14; a size above 999 is cut to the spin box's
// range. The colour has no widget that signals its change, so the sample is refreshed explicitly
// once m_colour is set.
void FontColorDialog::setChoice(const FontChoice &choice)
{
    CBFace->setEditText(choice.name);
    EdSize->setValue(choice.size > 0 ? choice.size : 14);
    CBBold->setChecked(choice.bold);
    CBItalic->setChecked(choice.italic);
    CBUnderline->setChecked(choice.underline);
    CBStrikeOut->setChecked(choice.strikeOut);
    m_colour = choice.colour;
    updateSample();
}

FontChoice FontColorDialog::choice() const
{
    FontChoice result;
    result.name = CBFace->currentText().trimmed();
    result.size = EdSize->value();
    result.colour = m_colour;
    result.bold = CBBold->isChecked();
    result.italic = CBItalic->isChecked();
    result.underline = CBUnderline->isChecked();
    result.strikeOut = CBStrikeOut->isChecked();
    return result;
}

// The dialog works on its own copy of the values, so a cancel leaves the caller's choice
// untouched.
bool FontColorDialog::Execute(QWidget *parent, FontChoice &choice)
{
    FontColorDialog dialog(parent);
    dialog.setChoice(choice);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

void FontColorDialog::pickColour()
{
    const QColor colour =
        QColorDialog::getColor(m_colour, this, QStringLiteral("Schriftfarbe"), QColorDialog::DontUseNativeDialog);
    // A cancelled colour dialog returns an invalid colour; the old one then stays.
    if (colour.isValid()) {
        m_colour = colour;
        updateSample();
    }
}

void FontColorDialog::updateSample()
{
    ColorButton->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(m_colour.name()));
    QFont font(CBFace->currentText());
    // The sample has a fixed height of 70 pixels, so its font stops at 36 points. A size of 72 is
    // shown with 36, while choice() still returns 72.
    font.setPointSize(qMin(EdSize->value(), 36));
    font.setBold(CBBold->isChecked());
    font.setItalic(CBItalic->isChecked());
    font.setUnderline(CBUnderline->isChecked());
    font.setStrikeOut(CBStrikeOut->isChecked());
    LbSample->setFont(font);
    // Starting from the label's current palette keeps the white background that the constructor
    // set.
    QPalette pal = LbSample->palette();
    pal.setColor(QPalette::WindowText, m_colour);
    LbSample->setPalette(pal);
}
