#pragma once
// The template editor "Urkunde konfigurieren": the element list, the index card of the
// selected element and the page preview. The list holds every value as text; the card edits
// one row and writes it back 100 ms after the last change.

#include "certificate/DraftPage.h"
#include "certificate/OverflowCheck.h"
#include "certificate/PreviewAthletes.h"
#include "store/TemplateStore.h"
#include "ui/ElementList.h"
#include "ui/FontColorDialog.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class DataCore;
class TemplateSketch;
class TemplatePageView;
class QAction;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QFileDialog;
class QFileSystemWatcher;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QLabel;
class QrCard;
class MillimetreField;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;

class TemplateEditor : public QWidget
{
    Q_OBJECT
public:
    TemplateEditor(DataCore &core, std::function<QString()> templatePath, QWidget *parent = nullptr);

    // The menu entry "Urkunde": load the template and show the window.
    void OpenEditor();

    // The list rows as the editor holds them (check box as visible).
    TemplateElements Rows() const;
    // The selected list row, or -1.
    int SelectedRow() const;

    // Runs the font dialog; tests replace it to answer without a modal loop.
    std::function<bool(FontChoice &)> RunFontDialog;
    // The configured results file, whose athletes the real page and the overflow check use.
    std::function<QString()> ResultsPath;
    // The configured address of the results page, for "[Ergebnisseite]" in the QR code.
    std::function<QString()> ResultsUrl;

    // The real page instead of the sketch ("Seite") or the sketch ("Skizze").
    void ShowPageView(bool page);
    bool PageViewShown() const;
    // The athlete the real page shows (index into Athletes()), or -1 for the placeholders.
    int PreviewAthlete() const;
    void SetPreviewAthlete(int athlete);
    const PreviewAthletes &Athletes() const { return m_athletes; }
    // How the texts of the rows fit, as the list's warnings show it.
    const OverflowCheck::Result &Overflow() const { return m_overflow.Last(); }
    // The real page with the athlete whose text of the selected row is drawn smallest.
    void ShowLongest();
    // The empty-value choice of every text element, as the editor holds it (saved with OK).
    const EmptyValueRules::Rules &EmptyValues() const { return m_emptyValues; }
    // The certificates on which some element prints nothing because of an empty value.
    int VanishedCertificates() const { return m_overflow.VanishedCertificates(); }
    // Reads the athletes of the results file again and checks the texts anew (the window
    // is shown, or the file changed).
    void ResultsChanged();

    // Handlers.
    void InsertVariable(const QString &caption);
    void SBFontDialogClick();
    void PmBGFileClick();
    void PreviewElementClick(int tag);
    void BBOkClick();
    void BBAbortClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Controls.
    ElementList *LVElements = nullptr;
    QLabel *LbQrHint = nullptr;   // why the QR code would not be drawn or read; hidden when all is well
    QrCard *GBQr = nullptr;       // the QR code element's card
    QGroupBox *GBElements = nullptr;
    QPushButton *BBOk = nullptr;
    QPushButton *BBAbort = nullptr;
    TemplateSketch *Sketch = nullptr;
    TemplatePageView *PagePanel = nullptr;
    QRadioButton *RBSkizze = nullptr;
    QRadioButton *RBSeite = nullptr;
    QComboBox *CBPreviewWith = nullptr;   // "Vorschau mit:"
    QToolButton *SBLongest = nullptr;
    QLabel *LbNote = nullptr;
    QGroupBox *GBCard = nullptr;
    QLabel *LbElement = nullptr;
    QLabel *LbInhalt = nullptr;   // the label "Inhalt:"
    QLineEdit *EdContents = nullptr;
    QPushButton *SBVars = nullptr;
    MillimetreField *X0mm = nullptr;
    MillimetreField *Y0mm = nullptr;
    MillimetreField *Lmm = nullptr;
    QToolButton *SBFontDialog = nullptr;
    QLabel *LbFontName = nullptr;
    QLabel *LbFontHeight = nullptr;
    QLabel *PnColor = nullptr;
    QCheckBox *CBFett = nullptr;
    QCheckBox *CBKursiv = nullptr;
    QCheckBox *CBUnderline = nullptr;
    QCheckBox *CBZentriert = nullptr;
    // What an empty value does to the selected element's text.
    QRadioButton *RBEmptyWholeText = nullptr;     // "Leere Platzhalter: ganze Zeile weglassen"
    QRadioButton *RBEmptyPlaceholder = nullptr;   // "nur den Platzhalter weglassen"
    QStatusBar *StatusBar = nullptr;
    QMenu *PMVars = nullptr;
    QAction *PmBGFile = nullptr;
    QFileDialog *OpenBGFile = nullptr;
    QTimer *RefreshList = nullptr;   // the card's write-back, 100 ms after the last change

    void LVElementsSelectItem(int row, bool selected);
    void RestartRefreshList();
    void RefreshListTimer();
    void EdContentsChange();
    void SBVarsClick();
    void buildList();
    QGroupBox *buildCard();
    void buildVariablesMenu();
    void emptyCard();
    void fillCard(int row);
    void writeCardTo(int row);
    // The card's fields as text, in the terms of the list's columns.
    ElementList::CardValues cardValues() const;
    void setSwatch(int winColour);
    void updateBGFileEntry();
    QLayout *buildPreviewBar();
    void readAthletes();
    // After every refresh of the sketch: the draft page, the real page and the warnings.
    void refreshDraft();
    void showOverflowMarks();
    // A drag of the QR code's square on the sketch moved the element to x, y millimetres.
    void qrMoved(int x, int y);
    void setEmptyValue(bool dropPlaceholder);
    void watchResults();

    DataCore &m_core;
    std::function<QString()> m_templatePath;
    QString m_loadedFile;   // the template file the rows were loaded from
    int m_swatchColour = 0;
    DraftPage m_draft;
    PreviewAthletes m_athletes;
    OverflowCheck m_overflow;
    QrElement m_loadedQr;   // the QR code element as the file held it
    // Characters no font can draw, per text row, and what they were found for.
    std::array<QStringList, TextElementCount> m_glyphWarnings;
    std::array<QString, TextElementCount> m_glyphKeys;
    void checkGlyphs();
    QHBoxLayout *m_upper = nullptr;
    EmptyValueRules::Rules m_emptyValues {};
    EmptyValueRules::Rules m_loadedEmptyValues {};
    QFileSystemWatcher *m_resultsWatcher = nullptr;
    QTimer m_resultsChanged;   // a burst of writes to the results file is read once
};
