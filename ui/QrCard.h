#pragma once
// The template editor's card for the QR code element: whether the certificates carry one, its
// content with placeholders, and where and how large it is printed (millimetres). It edits a
// QrElement value; the editor shows the changes on its real page and saves them with the
// template.

#include "certificate/QrElement.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;

class QrCard : public QGroupBox
{
    Q_OBJECT
public:
    explicit QrCard(QWidget *parent = nullptr);

    void SetElement(const QrElement &element);
    // The values of the card; a number that cannot be read keeps the value set last.
    QrElement Element() const;
    // Moves the element: its top-left corner to x, y millimetres.
    void SetPosition(double x, double y);

    QCheckBox *CBQr = nullptr;   // "QR-Code drucken"
    QLineEdit *EdQrContent = nullptr;
    QLineEdit *EdQrX = nullptr;
    QLineEdit *EdQrY = nullptr;
    QLineEdit *EdQrSize = nullptr;

signals:
    void Changed();

private:
    QrElement m_element;   // as set last
};
