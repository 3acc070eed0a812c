#pragma once
// The print preview: a modal, maximised window that shows the recorded pages one at a time
// with rulers in centimetres on the top and left edges, page navigation, zoom, the search
// for an athlete's page and printing of all pages, the current page or a range of pages.
// Pages are drawn when they are shown, from the recorded texts and layout.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportSystem.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPrintDialog;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;
class PreviewCanvas;
class PreviewRuler;

class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // Prints the pages (indexes into the document, in order) on a printer the print dialog
    // has set up.
    using PrintFunction = std::function<void(QPrinter &printer, const std::vector<int> &pages)>;

    // print is called by the print button; without it (or without soAllowPrintFromPreview)
    // the button is not offered.
    ReportPreview(const ReportDocument &document, const ReportSystem &system, PrintFunction print,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Called once the preview is shown and its first page drawn (tests and benchmarks close
    // the preview through it).
    static std::function<void(QDialog &)> shownHook;
    // Stands in for the print dialog's own loop when set (tests): whether it was confirmed;
    // it may choose the pages on dialog.printer() as a user would.
    static std::function<bool(QPrintDialog &dialog)> printDialogHook;

    int PageCount() const;
    // The pages shown.
    const ReportDocument &Document() const { return m_document; }
    int CurrentPage() const { return m_page; }   // from 1
    double Zoom() const { return m_zoom; }       // 1.0 is the paper's real size
    void ShowPage(int page);
    void SetZoom(double zoom);
    void ZoomToFit();
    // Pixels per inch at the current zoom.
    double PixelsPerInch() const;

    QToolButton *PrintButton() const { return m_printButton; }
    // Offers the print dialog (all pages, the current page or a range of pages) and prints the
    // chosen pages through the print function; ignored while a print is running.
    void PrintPages();
    bool Printing() const { return m_printing; }
    // The pages the dialog's choice on printer means, as indexes into the document.
    std::vector<int> ChosenPages(const QPrinter &printer) const;

    // "Teilnehmer suchen" (Ctrl+F): the field and its button; an unknown one is said beside it.
    QLineEdit *SearchField() const { return m_searchField; }
    QLabel *SearchNotice() const { return m_searchNotice; }
    // Shows the next page of the athlete with this start number or name; false when none.
    bool FindParticipant(const QString &query);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void firstPageDrawn();
    void updateControls();
    void updateRulers();

    const ReportDocument &m_document;
    const ReportSystem &m_system;
    PrintFunction m_print;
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
    QLineEdit *m_searchField = nullptr;
    QLabel *m_searchNotice = nullptr;
    QToolButton *m_firstButton, *m_previousButton, *m_nextButton, *m_lastButton;

    friend class PreviewCanvas;
};
