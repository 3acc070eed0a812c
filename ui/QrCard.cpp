/*
 * Shows a QrElement in a check box and four text fields and builds a changed copy of it on
 * request. SetElement stores the value and fills the fields silently; user edits and SetPosition
 * emit Changed, after which a listener can fetch the result with Element.
 */
#include "ui/QrCard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

// Six significant digits without trailing zeros, with a decimal comma: 12.50 is shown as "12,5"
// and 20.0 as "20".
QString millimetres(double value)
{
    return QLocale(QLocale::German).toString(value, 'g', 6);
}

// Accepts a comma or a point, so "12,5" and "12.5" both give 12.5. Empty text, negative numbers
// and values from 10000 up give the fallback.
double readMillimetres(const QLineEdit *edit, double fallback)
{
    bool ok = false;
    QString text = edit->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = text.toDouble(&ok);
    return ok && value >= 0 && value < 10000 ? value : fallback;
}

}   // namespace

QrCard::QrCard(QWidget *parent) : QGroupBox(QStringLiteral("QR-Code"), parent)
{
    setObjectName(QStringLiteral("GBQr"));
    CBQr = new QCheckBox(QStringLiteral("QR-Code drucken"), this);
    CBQr->setObjectName(QStringLiteral("CBQr"));
    EdQrContent = new QLineEdit(this);
    EdQrContent->setObjectName(QStringLiteral("EdQrContent"));
    EdQrContent->setToolTip(QStringLiteral("Inhalt mit Platzhaltern, z. B. [Ergebnisseite]pruefen.htm#[Prüfcode]"));
    auto field = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaximumWidth(60);
        return edit;
    };
    EdQrX = field("EdQrX");
    EdQrY = field("EdQrY");
    EdQrSize = field("EdQrSize");

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(CBQr);
    layout->addWidget(new QLabel(QStringLiteral("Inhalt:"), this));
    layout->addWidget(EdQrContent, 1);
    layout->addWidget(new QLabel(QStringLiteral("X (mm):"), this));
    layout->addWidget(EdQrX);
    layout->addWidget(new QLabel(QStringLiteral("Y (mm):"), this));
    layout->addWidget(EdQrY);
    layout->addWidget(new QLabel(QStringLiteral("Größe (mm):"), this));
    layout->addWidget(EdQrSize);

    connect(CBQr, &QCheckBox::toggled, this, [this](bool on) {
        // A new code leads to the check page, as the sample's does.
        if (on && EdQrContent->text().trimmed().isEmpty())
            EdQrContent->setText(QStringLiteral("[Ergebnisseite]pruefen.htm#[Prüfcode]"));
        emit Changed();
    });
    for (QLineEdit *edit : {EdQrContent, EdQrX, EdQrY, EdQrSize})
        connect(edit, &QLineEdit::textChanged, this, [this] { emit Changed(); });
}

void QrCard::SetElement(const QrElement &element)
{
    m_element = element;
    // Blocked signals keep loading from being reported as a change, and keep the toggled handler
    // from putting the default content into an element whose content is empty.
    const QSignalBlocker blockBox(CBQr), blockContent(EdQrContent), blockX(EdQrX), blockY(EdQrY), blockSize(EdQrSize);
    CBQr->setChecked(element.present);
    EdQrContent->setText(element.content);
    EdQrX->setText(millimetres(element.x));
    EdQrY->setText(millimetres(element.y));
    EdQrSize->setText(millimetres(element.size));
}

QrElement QrCard::Element() const
{
    // Starting from the stored element carries over whatever it holds besides the five values set
    // here.
    QrElement element = m_element;
    element.present = CBQr->isChecked();
    element.content = EdQrContent->text();
    element.x = readMillimetres(EdQrX, m_element.x);
    element.y = readMillimetres(EdQrY, m_element.y);
    element.size = readMillimetres(EdQrSize, m_element.size);
    return element;
}

// Signals are not blocked here: a move in both directions emits Changed twice, the first time with
// the new x and the old y. m_element stays as it was.
void QrCard::SetPosition(double x, double y)
{
    EdQrX->setText(millimetres(x));
    EdQrY->setText(millimetres(y));
}
