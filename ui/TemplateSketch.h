#pragma once
// The editor's page preview: an A4 sketch at one pixel per millimetre with the background
// picture and the ten text elements as labels, redrawn at most once per 100 ms.

#include "certificate/QrElement.h"
#include "store/TemplateStore.h"

#include <QFrame>
#include <QPoint>
#include <QTimer>
#include <array>
#include <functional>

class QLabel;

// A list value (millimetres, size, colour) as a whole number, or fallback when it is none.
int ElementNumber(const QString &text, int fallback);

class TemplateSketch : public QFrame
{
    Q_OBJECT
public:
    // rows: the editor's list rows; selectedRow: the selected row or -1;
    // templatePath: the configured template path (the pictures lie beside it).
    TemplateSketch(std::function<TemplateElements()> rows, std::function<int()> selectedRow,
                   std::function<QString()> templatePath, QWidget *parent = nullptr);

    static constexpr int PageWidth = 210;
    static constexpr int PageHeight = 297;

    // Asks for a refresh; requests while one is pending are covered by it.
    void RequestRefresh();
    // RefreshTimer fired: lays every label out anew and reads the picture afresh.
    void RefreshPreview();

    QTimer RefreshTimer;
    QLabel *ImBackground = nullptr;                  // tag 10
    std::array<QLabel *, TextElementCount> LbU {};   // LbU0 .. LbU9, tag = row
    QLabel *LbQr = nullptr;                          // the QR code element, its content as written
    // The QR code element the sketch shows (none while unset).
    std::function<QrElement()> Qr;

    // The file the background picture is read from: the template's folder and the trimmed name.
    static QString BackgroundPath(const QString &templatePath, const QString &fileName);

signals:
    // A label or the picture was clicked; tag is the list row it stands for.
    void ElementClicked(int tag);
    // A refresh has laid the sketch out anew from the rows (the real page follows it).
    void Refreshed();
    // The QR code's square was dragged to x, y: its top-left corner in millimetres.
    void QrMoved(int x, int y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<TemplateElements()> m_rows;
    std::function<int()> m_selectedRow;
    std::function<QString()> m_templatePath;
    // A drag of the QR code's square: where it was grabbed (in the square) and where it lay.
    bool m_draggingQr = false;
    QPoint m_qrGrab;
    QPoint m_qrStart;
};
