#pragma once
// A QR code (libqrencode, error correction M) as a value: the modules of the symbol, drawn as
// vector squares with the quiet zone of four modules around them. Certificates, the
// finish-line server's poster and the status panel all draw it through this one type.

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

class QrCode
{
public:
    static constexpr int QuietZone = 4;   // modules of light margin on each side

    // The symbol of the text's UTF-8 bytes; a null code when the text is empty or too long
    // for any QR version at error correction M.
    static QrCode encode(const QString &text);
    static QrCode encode(const QByteArray &bytes);

    bool isNull() const { return m_size == 0; }
    int size() const { return m_size; }   // modules per side, without the quiet zone
    int sizeWithQuietZone() const { return m_size ? m_size + 2 * QuietZone : 0; }
    bool dark(int x, int y) const;

    // The dark modules as squares, the whole symbol and its quiet zone filling `box` (a
    // square; a wider box centres it). Neighbouring squares in a row merge into one rectangle.
    QPainterPath path(const QRectF &box) const;
    // Fills the quiet zone white and the modules black.
    void draw(QPainter &painter, const QRectF &box) const;
    // A picture of `scale` pixels per module, quiet zone included (windows and tests).
    QImage image(int scale) const;

private:
    int m_size = 0;
    std::vector<bool> m_modules;   // row by row
};
