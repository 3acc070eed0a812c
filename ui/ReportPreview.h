#pragma once
// The print preview: a modal, maximised window that shows the recorded pages one at a time
// with rulers in centimetres on the top and left edges, page navigation, zoom and printing.
// Pages are drawn when they are shown, from the recorded texts and layout.

#include "certificate/RecordedDocument.h"
#include "certificate/RvSystem.h"

#include <QDialog>
#include <functional>

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class PreviewCanvas;
class PreviewRuler;

class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // print is called by the print button; without it (or without soAllowPrintFromPreview)
    // the button is not offered.
    ReportPreview(const ReportDocument &document, const TRvSystem &system, std::function<void()> print,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Called once the preview is shown and its first page drawn (tests and benchmarks close
    // the preview through it).
    static std::function<void(QDialog &)> shownHook;

    int PageCount() const;
    int CurrentPage() const { return m_page; }   // from 1
    double Zoom() const { return m_zoom; }       // 1.0 is the paper's real size
    void ShowPage(int page);
    void SetZoom(double zoom);
    void ZoomToFit();
    // Pixels per inch at the current zoom.
    double PixelsPerInch() const;

    QToolButton *PrintButton() const { return m_printButton; }
    // Prints every page through the print function; ignored while a print is running.
    void PrintAll();
    bool Printing() const { return m_printing; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void firstPageDrawn();
    void updateControls();
    void updateRulers();

    const ReportDocument &m_document;
    std::function<void()> m_print;
    int m_page = 1;
    double m_zoom = 0.82;
    bool m_hookCalled = false;
    bool m_printing = false;

    PreviewCanvas *m_canvas;
    QScrollArea *m_scroll;
    PreviewRuler *m_topRuler;
    PreviewRuler *m_leftRuler;
    QSpinBox *m_pageField;
    QLabel *m_pageCountLabel;
    QLabel *m_zoomLabel;
    QToolButton *m_printButton = nullptr;
    QToolButton *m_firstButton, *m_previousButton, *m_nextButton, *m_lastButton;

    friend class PreviewCanvas;
};
