/*
 * Builds and runs the window in which the text, picture and QR elements of a certificate template
 * are edited beside a sketch or a real page. OpenEditor loads the template's rows into the list,
 * and selecting a row fills the card. Edits on the card start a short timer whose timeout writes
 * them back to the row and asks the sketch for a refresh. The refreshed sketch triggers
 * refreshDraft, which hands the current rows to the draft, runs the overflow, glyph and QR checks
 * and redraws the page if it is visible. BBOkClick first flushes a pending card edit, then saves
 * to the file remembered from loading, while BBAbortClick only closes. The athletes come from a
 * results file that is read again when the window is shown or when the watched file changes.
 */
#include "ui/TemplateEditor.h"

#include "certificate/DataCore.h"
#include "certificate/EditorChecks.h"
#include "certificate/ExtraPlaceholders.h"
#include "certificate/RecordedDocument.h"
#include "certificate/VerificationCode.h"
#include "store/Errors.h"
#include "store/TemplateExtras.h"
#include "store/UserMessages.h"
#include "ui/MillimetreField.h"
#include "ui/NumericKeys.h"
#include "ui/QrCard.h"
#include "ui/TemplatePageView.h"
#include "ui/TemplateSketch.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Bare names in menu order; InsertVariable adds the square brackets, so they must not stand here.
const char *const VariableNames[] = {"Wettkampf", "Lauf",     "WbTitel", "Strecke", "Ort",
                                     "Datum",     "TagDD",    "JahrYY",  "Name",    "Vorname",
                                     "Verein",    "Leistung", "Platz",   "AK",      "AKPlatz"};

}   // namespace

// ---------------------------------------------------------------------------------------------

TemplateEditor::TemplateEditor(DataCore &core, std::function<QString()> templatePath, QWidget *parent)
    : QWidget(parent, Qt::Window), m_core(core), m_templatePath(std::move(templatePath))
{
    setObjectName(QStringLiteral("FormCfgUrkunde"));
    setWindowTitle(QStringLiteral("Urkunde konfigurieren"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);
    setFont(arial);

    // Held as a function so that it can be replaced. SBFontDialogClick treats an empty function
    // like a cancelled dialog.
    RunFontDialog = [this](FontChoice &choice) { return FontColorDialog::Execute(this, choice); };

    // The sketch is given functions instead of values, so each call yields the rows, the selection
    // and the path of that moment.
    Sketch = new TemplateSketch([this] { return Rows(); }, [this] { return SelectedRow(); },
                                [this] { return m_templatePath(); }, this);
    // An exception must not travel through Qt's signal delivery, so slots that may throw run
    // inside the error wrapper. The tag of an element is its row number in the list.
    connect(Sketch, &TemplateSketch::ElementClicked, this,
            [this](int tag) { lb::runShowingErrors([&] { PreviewElementClick(tag); }); });
    // This links every sketch refresh to the checks: code that changes something only needs
    // Sketch->RequestRefresh, and the draft, the warnings and the page follow from it.
    connect(Sketch, &TemplateSketch::Refreshed, this, lb::showingErrors([this] { refreshDraft(); }));
    PagePanel = new TemplatePageView(this);
    // Hidden at the start to agree with "Skizze", the button that buildPreviewBar checks.
    PagePanel->hide();
    connect(PagePanel, &TemplatePageView::ElementClicked, this,
            [this](int row) { lb::runShowingErrors([&] { PreviewElementClick(row); }); });

    // Upper area: preview, and the list with its button bar.
    GBElements = new QGroupBox(QStringLiteral("Elemente der Urkunde"), this);
    GBElements->setObjectName(QStringLiteral("GBElements"));
    LVElements = new ElementList(GBElements);
    BBAbort = new QPushButton(QStringLiteral("Abbrechen"), GBElements);
    BBAbort->setObjectName(QStringLiteral("BBAbort"));
    BBOk = new QPushButton(QStringLiteral("OK"), GBElements);
    BBOk->setObjectName(QStringLiteral("BBOk"));
    // Qt acts on the default button only inside a QDialog. This window is a plain QWidget, so the
    // shortcuts for Enter further down do the work.
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, lb::showingErrors([this] { BBOkClick(); }));
    connect(BBAbort, &QPushButton::clicked, this, lb::showingErrors([this] { BBAbortClick(); }));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 15, 0);   // "OK" keeps 15 pixels from the bar's right edge
    bar->addWidget(BBAbort);
    bar->addStretch(1);
    bar->addWidget(BBOk);
    auto *listLayout = new QVBoxLayout(GBElements);
    listLayout->setContentsMargins(6, 4, 0, 6);
    listLayout->addWidget(LVElements, 1);
    LbQrHint = new QLabel(GBElements);
    LbQrHint->setObjectName(QStringLiteral("LbQrHint"));
    LbQrHint->setWordWrap(true);
    LbQrHint->setStyleSheet(QStringLiteral("color: #a04000;"));
    LbQrHint->hide();
    listLayout->addWidget(LbQrHint);
    listLayout->addLayout(bar);

    auto *upper = new QHBoxLayout;
    upper->setSpacing(6);
    upper->addWidget(Sketch, 0, Qt::AlignTop);
    upper->addWidget(PagePanel, 0);
    upper->addWidget(GBElements, 1);
    // Kept as a member because ShowPageView changes the stretch of the page panel in this layout.
    m_upper = upper;

    LbNote = new QLabel(QStringLiteral("Hinweis: Die Textgröße ist nicht maßstabsgerecht! - Über Druckvorschau "
                                       "oder Ausdruck prüfen!"),
                        this);
    LbNote->setObjectName(QStringLiteral("LbNote"));
    QPalette notePalette = LbNote->palette();
    notePalette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    LbNote->setPalette(notePalette);

    GBCard = buildCard();
    GBQr = new QrCard(this);
    // The QR card owns the element being edited; the sketch asks for it through this function and
    // holds no second version that could differ.
    Sketch->Qr = [this] { return GBQr->Element(); };
    connect(GBQr, &QrCard::Changed, this, [this] { Sketch->RequestRefresh(); });
    connect(Sketch, &TemplateSketch::QrMoved, this, [this](int x, int y) { qrMoved(x, y); });
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(3);
    layout->addLayout(buildPreviewBar());
    layout->addLayout(upper, 1);
    layout->addWidget(LbNote);
    layout->addWidget(GBCard);
    layout->addWidget(GBQr);
    layout->addWidget(StatusBar);
    // The design size 735 x 482 (never below 500 x 482), taller where the layout needs the
    // room: a squeezed row would let the fixed-size sketch overlap the card below it.
    setMinimumSize(500, qMax(482, layout->minimumSize().height()));
    // If the layout needs 530 pixels, for example, the minimum height becomes 530 and the window
    // opens at 735 x 530; if it needs 450, it opens at 735 x 482.
    resize(735, minimumHeight());

    // Must run before emptyCard below, which reaches PmBGFile through updateBGFileEntry.
    buildVariablesMenu();

    OpenBGFile = new QFileDialog(this, QStringLiteral("Hintergrund- Bild (75dpi) öffnen"));
    OpenBGFile->setObjectName(QStringLiteral("OpenBGFile"));
    OpenBGFile->setOption(QFileDialog::DontUseNativeDialog);
    OpenBGFile->setFileMode(QFileDialog::ExistingFile);
    OpenBGFile->setAcceptMode(QFileDialog::AcceptOpen);
    OpenBGFile->setNameFilter(QStringLiteral("Bilder 75dpi (*.jpg)"));
    OpenBGFile->setDefaultSuffix(QStringLiteral("jpg"));
    OpenBGFile->setSizeGripEnabled(true);

    // Also needed before emptyCard: changes to the card's fields end in RestartRefreshList, which
    // uses this timer without testing it for null.
    RefreshList = new QTimer(this);
    RefreshList->setObjectName(QStringLiteral("RefreshList"));
    // Single shot and restarted by each change, so a burst of typing leads to one write-back, 100
    // ms after the last key.
    RefreshList->setSingleShot(true);
    RefreshList->setInterval(100);
    connect(RefreshList, &QTimer::timeout, this, lb::showingErrors([this] { RefreshListTimer(); }));

    // The default buttons of the window: Enter saves, Escape closes. A push button that has
    // the focus takes Enter itself, so Enter on a focused "Abbrechen" does not save.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, lb::showingErrors([this] {
                    // The shortcut takes Enter before the focused widget sees it, so a focused
                    // button has to be clicked from here. With the focus in a text field, the cast
                    // gives null and Enter saves.
                    auto *focused = qobject_cast<QPushButton *>(focusWidget());
                    if (focused && focused->isEnabled())
                        focused->click();
                    else
                        BBOkClick();
                }));
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            lb::showingErrors([this] { BBAbortClick(); }));

    // Tab leads from the list through the card to the two buttons.
    // Then on to the preview's switch and its athlete.
    QWidget *tabOrder[] = {LVElements,
                           EdContents,
                           SBVars,
                           X0mm->Edit(),
                           Y0mm->Edit(),
                           Lmm->Edit(),
                           SBFontDialog,
                           CBFett,
                           CBKursiv,
                           CBUnderline,
                           CBZentriert,
                           RBEmptyWholeText,
                           RBEmptyPlaceholder,
                           GBQr->CBQr,
                           GBQr->EdQrContent,
                           GBQr->EdQrX,
                           GBQr->EdQrY,
                           GBQr->EdQrSize,
                           BBAbort,
                           BBOk,
                           RBSkizze,
                           RBSeite,
                           CBPreviewWith,
                           SBLongest};
    // Chains neighbouring entries, so the order in the array is the Tab order. The widgets must
    // exist by now, which is why this comes after the card, the QR card and the preview bar are
    // built.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The card starts empty and disabled, then the rows take the catalogue defaults.
    emptyCard();
    GBCard->setEnabled(false);
    SBFontDialog->setEnabled(false);
    buildList();
    // Setting up the card and the list may have started these timers; stopping them leaves no
    // write-back or redraw pending from the construction.
    RefreshList->stop();
    Sketch->RefreshTimer.stop();
}

// Called once, from the constructor: a second call would connect the signals twice and handle each
// selection twice.
void TemplateEditor::buildList()
{
    connect(LVElements, &ElementList::RowSelected, this,
            [this](int row, bool selected) { lb::runShowingErrors([&] { LVElementsSelectItem(row, selected); }); });
    // A click in the list (a ticked or unticked check box among others) reaches the preview.
    connect(LVElements, &QTableWidget::itemClicked, this, [this] { Sketch->RequestRefresh(); });
    // Catches changes of the name column that come without a mouse click. Other columns are
    // skipped, because the code that writes the card back asks for the refresh itself.
    connect(LVElements, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == ElementList::ColName)
            Sketch->RequestRefresh();
    });
}

// Creates the card's fields and connects them. Whatever the field, a change ends in
// RestartRefreshList, so the row is written in one place and not by each field. The exception is
// the pair of radio buttons for empty values, which goes through setEmptyValue.
QGroupBox *TemplateEditor::buildCard()
{
    auto *card = new QGroupBox(QStringLiteral("Karteikarte des Elements "), this);
    card->setObjectName(QStringLiteral("GBCard"));

    LbElement = new QLabel(card);
    LbElement->setObjectName(QStringLiteral("LbElement"));
    LbElement->setMinimumWidth(90);
    QFont bold = LbElement->font();
    bold.setBold(true);
    LbElement->setFont(bold);
    QPalette navy = LbElement->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    LbElement->setPalette(navy);
    // A QLabel sends no clicked signal; eventFilter turns mouse presses on this label and the
    // other filtered ones into actions.
    LbElement->installEventFilter(this);

    LbInhalt = new QLabel(QStringLiteral("Inhalt:"), card);
    LbInhalt->setObjectName(QStringLiteral("LbInhalt"));
    LbInhalt->installEventFilter(this);
    EdContents = new QLineEdit(card);
    EdContents->setObjectName(QStringLiteral("EdContents"));
    // textChanged also fires for setText, unlike textEdited. Text set by InsertVariable or
    // PmBGFileClick therefore reaches the row the same way as typed text.
    connect(EdContents, &QLineEdit::textChanged, this, lb::showingErrors([this] { EdContentsChange(); }));

    SBVars = new QPushButton(QStringLiteral("Variablen"), card);
    SBVars->setObjectName(QStringLiteral("SBVars"));
    SBVars->setAutoDefault(false);
    // A click does not take the focus from the contents, which would lose its selection.
    SBVars->setFocusPolicy(Qt::TabFocus);
    SBVars->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SBVars, &QPushButton::clicked, this, lb::showingErrors([this] { SBVarsClick(); }));
    connect(SBVars, &QPushButton::customContextMenuRequested, this,
            [this](const QPoint &pos) { PMVars->popup(SBVars->mapToGlobal(pos)); });

    X0mm = new MillimetreField(QStringLiteral("EdX0mm"), QStringLiteral("UDX0"), 0, 220, card);
    Y0mm = new MillimetreField(QStringLiteral("EdY0mm"), QStringLiteral("UDY0"), 0, 320, card);
    Lmm = new MillimetreField(QStringLiteral("EdLmm"), QStringLiteral("UDL"), 5, 210, card);
    for (MillimetreField *field : {X0mm, Y0mm, Lmm})
        connect(field, &MillimetreField::Changed, this, [this] { RestartRefreshList(); });

    SBFontDialog = new QToolButton(card);
    SBFontDialog->setObjectName(QStringLiteral("SBFontDialog"));
    SBFontDialog->setText(QStringLiteral("Aa"));
    SBFontDialog->setToolTip(QStringLiteral("Schrift wählen ..."));
    connect(SBFontDialog, &QToolButton::clicked, this, lb::showingErrors([this] { SBFontDialogClick(); }));
    LbFontName = new QLabel(card);
    LbFontName->setObjectName(QStringLiteral("LbFontName"));
    LbFontName->setMinimumWidth(110);
    LbFontHeight = new QLabel(card);
    LbFontHeight->setObjectName(QStringLiteral("LbFontHeight"));
    LbFontHeight->setMinimumWidth(24);
    PnColor = new QLabel(card);
    PnColor->setObjectName(QStringLiteral("PnColor"));
    PnColor->setFixedSize(17, 17);
    PnColor->setFrameStyle(QFrame::Box | QFrame::Plain);
    PnColor->setAutoFillBackground(true);
    // The label's text is the stored colour number, read again by cardValues. One point keeps it
    // from needing room in the 17-pixel square.
    QFont tiny = PnColor->font();
    tiny.setPointSize(1);
    PnColor->setFont(tiny);
    for (QLabel *label : {LbFontName, LbFontHeight, PnColor}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }

    CBFett = new QCheckBox(QStringLiteral("fett"), card);
    CBKursiv = new QCheckBox(QStringLiteral("kursiv"), card);
    CBUnderline = new QCheckBox(QStringLiteral("unterstrichen"), card);
    CBZentriert = new QCheckBox(QStringLiteral("zentriert"), card);
    CBFett->setObjectName(QStringLiteral("CBFett"));
    CBKursiv->setObjectName(QStringLiteral("CBKursiv"));
    CBUnderline->setObjectName(QStringLiteral("CBUnderline"));
    CBZentriert->setObjectName(QStringLiteral("CBZentriert"));
    // toggled reports clicks as well as changes made by code; the event filter adds the release of
    // a key on a box.
    for (QCheckBox *box : {CBFett, CBKursiv, CBUnderline, CBZentriert}) {
        box->installEventFilter(this);
        connect(box, &QCheckBox::toggled, this, [this] { RestartRefreshList(); });
    }

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Element:"), card));
    row1->addWidget(LbElement);
    row1->addSpacing(8);
    row1->addWidget(LbInhalt);
    row1->addWidget(EdContents, 1);
    row1->addWidget(SBVars);

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(2);
    row2->addWidget(new QLabel(QStringLiteral("Position  X0="), card));
    row2->addWidget(X0mm);
    row2->addWidget(new QLabel(QStringLiteral(" mm, Y0="), card));
    row2->addWidget(Y0mm);
    row2->addWidget(new QLabel(QStringLiteral(" mm, Länge="), card));
    row2->addWidget(Lmm);
    row2->addWidget(new QLabel(QStringLiteral(" mm"), card));
    row2->addStretch(1);

    auto *row3 = new QHBoxLayout;
    row3->addWidget(new QLabel(QStringLiteral("Schrift:"), card));
    row3->addWidget(SBFontDialog);
    row3->addWidget(LbFontName);
    row3->addSpacing(8);
    row3->addWidget(new QLabel(QStringLiteral("Schrifthöhe:"), card));
    row3->addWidget(LbFontHeight);
    row3->addSpacing(8);
    row3->addWidget(new QLabel(QStringLiteral("Schriftfarbe:"), card));
    row3->addWidget(PnColor);
    row3->addSpacing(16);
    row3->addWidget(CBFett);
    row3->addWidget(CBKursiv);
    row3->addWidget(CBUnderline);
    row3->addWidget(CBZentriert);
    row3->addStretch(1);

    RBEmptyWholeText = new QRadioButton(QStringLiteral("Leere Platzhalter: ganze Zeile weglassen"), card);
    RBEmptyWholeText->setObjectName(QStringLiteral("RBEmptyWholeText"));
    RBEmptyWholeText->setToolTip(QStringLiteral("Ist ein Wert leer, druckt das Element nichts"));
    RBEmptyPlaceholder = new QRadioButton(QStringLiteral("nur den Platzhalter weglassen"), card);
    RBEmptyPlaceholder->setObjectName(QStringLiteral("RBEmptyPlaceholder"));
    RBEmptyPlaceholder->setToolTip(
        QStringLiteral("Ist ein Wert leer, entfällt nur sein Platzhalter; der übrige Text wird gedruckt"));
    auto *emptyGroup = new QButtonGroup(card);
    emptyGroup->addButton(RBEmptyWholeText);
    emptyGroup->addButton(RBEmptyPlaceholder);
    RBEmptyWholeText->setChecked(true);
    // One connection is enough: the two buttons exclude each other, so "on" means that only the
    // placeholder is dropped and "off" that the whole text is.
    connect(RBEmptyPlaceholder, &QRadioButton::toggled, this, [this](bool on) { setEmptyValue(on); });
    auto *row4 = new QHBoxLayout;
    row4->addWidget(RBEmptyWholeText);
    row4->addWidget(RBEmptyPlaceholder);
    row4->addStretch(1);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(4);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addLayout(row3);
    layout->addLayout(row4);
    return card;
}

// Fills the menu that the "Variablen" button opens by a click or a right click. PmBGFile is
// created here, so the card must not be emptied or filled earlier.
void TemplateEditor::buildVariablesMenu()
{
    PMVars = new QMenu(this);
    PMVars->setObjectName(QStringLiteral("PMVars"));
    QAction *title = PMVars->addAction(QStringLiteral("Variable einfügen ..."));
    // Disabled because it serves as a heading and inserts nothing.
    title->setEnabled(false);
    PMVars->addSeparator();
    QStringList names;
    for (const char *name : VariableNames)
        names << QLatin1String(name);
    // Beside the columns, the placeholders every certificate has: its verification code and
    // the address of the published results page.
    names << VerificationCode::Placeholder << ExtraPlaceholders::ResultsPagePlaceholder;
    for (const QString &name : names) {
        QAction *action = PMVars->addAction(name);
        connect(action, &QAction::triggered, this,
                lb::showingErrors([this, action] { InsertVariable(action->text()); }));
    }
    PMVars->addSeparator();
    PmBGFile = PMVars->addAction(QStringLiteral("Hintergrundbild (75dpi)"));
    PmBGFile->setObjectName(QStringLiteral("PmBGFile"));
    // Stays disabled until updateBGFileEntry finds the picture element on the card.
    PmBGFile->setEnabled(false);
    connect(PmBGFile, &QAction::triggered, this, lb::showingErrors([this] { PmBGFileClick(); }));
}

// --- rows -------------------------------------------------------------------------------------

TemplateElements TemplateEditor::Rows() const
{
    return LVElements->Rows();
}

int TemplateEditor::SelectedRow() const
{
    return LVElements->SelectedRow();
}

// --- opening and saving ----------------------------------------------------------------------------

void TemplateEditor::OpenEditor()
{
    const QString path = m_templatePath();
    // Loading works on a copy of the list's rows, so a load that fails halfway leaves the list as
    // it was.
    TemplateElements rows = Rows();
    try {
        // The connection is shared through the core and may still have another file open, so it is
        // closed before it gets the new name.
        m_core.ABSDB.Close();
        m_core.ABSDB.SetDatabaseFileName(path);
        // A file that cannot be read or has no Template row: the editor stays closed, silently.
        if (!TemplateStore::Load(m_core.ABSQMain, rows))
            return;
    } catch (const ELorbeerblatt &e) {
        // The template row was read, but its elements could not be.
        lb::showStandardError(e.message());
        // Only the database connection has been moved by now; the list, the card and m_loadedFile
        // still belong to the template opened before.
        return;
    }
    // Set only after the rows were read. From here on BBOkClick saves to this file, whatever
    // m_templatePath returns later.
    m_loadedFile = path;
    try {
        m_loadedQr = QrElement::Read(path);
    } catch (const ELorbeerblatt &) {
        m_loadedQr = QrElement();   // the list opened; the element is saved anew with "OK"
    }
    // The card gets the element as loaded, while m_loadedQr stays behind as the state BBOkClick
    // compares with.
    GBQr->SetElement(m_loadedQr);
    // Must be read before fillCard below, which sets the radio buttons from these values.
    m_emptyValues = EmptyValueRules::Read(path);
    // The untouched state for comparison: without it, "OK" could not tell whether a choice was
    // changed.
    m_loadedEmptyValues = m_emptyValues;
    // Rows the file does not provide keep what they held.
    LVElements->SetRows(rows);
    // A row still selected from the last opening shows what the file holds now, so an
    // edit dropped by "Abbrechen" does not come back with the next change on the card.
    if (SelectedRow() >= 0)
        fillCard(SelectedRow());
    // Showing the window reads the athletes (showEvent); one already shown reads them here.
    if (isVisible())
        ResultsChanged();
    show();
    raise();
    activateWindow();
    // Needed for a window that was already visible, where show() brings no showEvent.
    Sketch->RequestRefresh();
}

// Saves in three steps: the rows, then the QR element, then the rules for empty values. The last
// two are written only when they differ from what was loaded. The window closes only if all steps
// went through.
void TemplateEditor::BBOkClick()
{
    // A card change still waiting for its write-back belongs to what is saved.
    if (RefreshList->isActive())
        RefreshListTimer();
    // Each part that was written updates its loaded state at once, so after an error in a later
    // step a second "OK" does not write that part again.
    try {
        // The rows go back into the file they were loaded from, even when the connection
        // was pointed elsewhere meanwhile (print run, job intake).
        if (!m_loadedFile.isEmpty())
            m_core.ABSDB.SetDatabaseFileName(m_loadedFile);
        TemplateStore::Save(m_core.ABSQMain, Rows());
        // Only a changed element is written: a template without one stays without extras.
        const QrElement qr = GBQr->Element();
        // With no loaded file there is nowhere to put the element, so it is left out. The
        // comparison uses the changes to be stored, not the card's fields.
        if (!m_loadedFile.isEmpty() && qr.Changes() != m_loadedQr.Changes()) {
            qr.Write(m_loadedFile);
            m_loadedQr = qr;
        }
        // A template whose choices stayed as loaded gets no extras table.
        if (m_emptyValues != m_loadedEmptyValues && !m_loadedFile.isEmpty()) {
            TemplateExtras::write(m_loadedFile, EmptyValueRules::Changes(m_emptyValues));
            m_loadedEmptyValues = m_emptyValues;
        }
    } catch (const ELorbeerblatt &e) {
        lb::showStandardError(e.message());
        // The window stays open with its edits, so the user can try again or give up.
        return;
    }
    close();
}

void TemplateEditor::BBAbortClick()
{
    // The file is not touched. Edits already written back remain in the list until the next
    // OpenEditor loads the file over them.
    close();
}

void TemplateEditor::showEvent(QShowEvent *event)
{
    // Qt marks a show event as spontaneous when the window system caused it, such as restoring a
    // minimised window. Such an event only asks for a new sketch and does not read the results
    // again.
    QWidget::showEvent(event);
    // The results may have changed while the window was hidden (results window, import, job).
    if (!event->spontaneous())
        ResultsChanged();
    Sketch->RequestRefresh();
}

// The single way to take over new results. The athletes are read first, then measurements made
// with the old ones are dropped, and only then is a refresh requested, since that leads to the
// next check.
void TemplateEditor::ResultsChanged()
{
    // A reading still pending from the file watcher is covered by this one.
    m_resultsChanged.stop();
    readAthletes();
    m_overflow.Forget();
    watchResults();
    Sketch->RequestRefresh();
}

// Keeps at most one file under watch. It is called after each reading, so a changed path or a
// replaced file is picked up.
void TemplateEditor::watchResults()
{
    // The watcher is created at the first call, and so are the connections; later calls must not
    // connect again.
    if (!m_resultsWatcher) {
        m_resultsWatcher = new QFileSystemWatcher(this);
        m_resultsChanged.setSingleShot(true);
        // A program saving the file may cause several notifications in a row. Each restarts the
        // 300 ms, so the file is read once, after the last of them.
        m_resultsChanged.setInterval(300);
        connect(&m_resultsChanged, &QTimer::timeout, this, [this] {
            // While the window is hidden the change is ignored, because showEvent reads the
            // results anyway.
            if (isVisible())
                lb::runShowingErrors([this] { ResultsChanged(); });
        });
        connect(m_resultsWatcher, &QFileSystemWatcher::fileChanged, this, [this] { m_resultsChanged.start(); });
    }
    // ResultsPath may be unset; an empty path then means that nothing is watched.
    const QString path = ResultsPath ? ResultsPath() : QString();
    const QStringList watched = m_resultsWatcher->files();
    // A file replaced by a rename drops out of the watch: it is named again each time.
    if (!watched.isEmpty())
        m_resultsWatcher->removePaths(watched);
    // addPath fails for a file that does not exist. Nothing is watched then until the next
    // ResultsChanged, for example when the window is shown again.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_resultsWatcher->addPath(path);
}

// Takes effect at once, without the write-back timer: the choice is kept in m_emptyValues, not in
// the list's rows, and reaches the file through BBOkClick.
void TemplateEditor::setEmptyValue(bool dropPlaceholder)
{
    const int row = SelectedRow();
    // Text elements have the rows below TextElementCount. The test also keeps the index into
    // m_emptyValues in range.
    if (row < 0 || row >= TextElementCount)
        return;
    const Placeholders::EmptyValues value =
        dropPlaceholder ? Placeholders::EmptyValues::DropPlaceholder : Placeholders::EmptyValues::EmptyText;
    // An unchanged choice needs no redraw.
    if (m_emptyValues[size_t(row)] == value)
        return;
    m_emptyValues[size_t(row)] = value;
    Sketch->RequestRefresh();
}

void TemplateEditor::hideEvent(QHideEvent *event)
{
    // A change not yet written back is dropped when the window is closed; the hide that the
    // window system sends for a minimised window keeps it.
    if (!event->spontaneous())
        RefreshList->stop();
    QWidget::hideEvent(event);
}

// --- selection and card ------------------------------------------------------------------------------

void TemplateEditor::LVElementsSelectItem(int row, bool selected)
{
    // Handles both halves of a selection change: the row being left arrives with selected = false,
    // the row being entered with true.
    GBCard->setEnabled(selected);
    SBFontDialog->setEnabled(selected);
    if (!selected) {
        // Edits typed just before another row was picked still reach the row they were made on.
        if (RefreshList->isActive()) {
            // The row passed in is used instead of RefreshListTimer, because SelectedRow may
            // already name the newly picked row. This has to happen before emptyCard wipes the
            // fields that are to be written.
            RefreshList->stop();
            writeCardTo(row);
            Sketch->RequestRefresh();
        }
        emptyCard();
        return;
    }
    Sketch->RequestRefresh();
    fillCard(row);
}

void TemplateEditor::emptyCard()
{
    LbElement->clear();
    EdContents->clear();
    LbFontName->clear();
    LbFontHeight->clear();
    X0mm->SetPosition(1);
    Y0mm->SetPosition(1);
    Lmm->SetPosition(1);
    for (QCheckBox *box : {CBFett, CBKursiv, CBUnderline, CBZentriert})
        box->setChecked(false);
    // The element name is empty by now, so this disables the menu entry for the picture.
    updateBGFileEntry();
}

void TemplateEditor::fillCard(int row)
{
    // A copy of the row, so the fields can be set one after another whatever their change signals
    // set off.
    const TemplateElement e = Rows()[row];
    LbElement->setText(e.element);
    EdContents->setText(e.contents);
    // The row holds its numbers as text; 0 is the value passed for text that gives no number.
    X0mm->SetPosition(ElementNumber(e.x, 0));
    Y0mm->SetPosition(ElementNumber(e.y, 0));
    Lmm->SetPosition(ElementNumber(e.l, 0));
    LbFontName->setText(e.fontName);
    LbFontHeight->setText(e.fontSize);
    // The flags are letters in one string: F for bold, K for italic, U for underlined and Z for
    // centred. cardValues builds the string again from the four boxes.
    CBFett->setChecked(TemplateFlags::FkuzHas(e.fkuz, u'F'));
    CBKursiv->setChecked(TemplateFlags::FkuzHas(e.fkuz, u'K'));
    CBUnderline->setChecked(TemplateFlags::FkuzHas(e.fkuz, u'U'));
    CBZentriert->setChecked(TemplateFlags::FkuzHas(e.fkuz, u'Z'));
    {
        // The title's placeholder always stands for "Urkunde"; the picture has no text.
        const bool text = row > ElDTUrkunde && row < TextElementCount;
        // "text" is tested first, so m_emptyValues is not indexed with the row of the picture.
        const bool drop = text && m_emptyValues[size_t(row)] == Placeholders::EmptyValues::DropPlaceholder;
        // Without the blocker, showing a row could call setEmptyValue and overwrite the stored
        // choice. For the title, where "drop" is false whatever was stored, merely selecting the
        // row would change it. Blocking this one button is enough, since only its signal is
        // connected.
        const QSignalBlocker blocker(RBEmptyPlaceholder);
        (drop ? RBEmptyPlaceholder : RBEmptyWholeText)->setChecked(true);
        RBEmptyWholeText->setEnabled(text);
        RBEmptyPlaceholder->setEnabled(text);
    }
    setSwatch(ElementNumber(e.colour, 0));
    updateBGFileEntry();
    // What the card shows now stands for the row's values as they are: only what the user
    // changes from here is written back (a position of 0.5 shows as 0, and stays 0.5).
    LVElements->CardFilled(row, cardValues());
    // Filling the card is a change of its fields like any other.
    RestartRefreshList();
}

ElementList::CardValues TemplateEditor::cardValues() const
{
    // The values are matched to the members of CardValues by position, so the order here must
    // follow the order of that type.
    return {EdContents->text(),
            X0mm->Text(),
            Y0mm->Text(),
            Lmm->Text(),
            LbFontName->text(),
            LbFontHeight->text(),
            TemplateFlags::MakeFkuz(CBFett->isChecked(), CBKursiv->isChecked(), CBUnderline->isChecked(),
                                    CBZentriert->isChecked()),
            PnColor->text()};
}

// Keeps the colour in two places that must agree: m_swatchColour for the font dialog, and the
// label's text, from which cardValues takes the value to write back. The colour should therefore
// be changed only through this method.
void TemplateEditor::setSwatch(int winColour)
{
    m_swatchColour = winColour;
    PnColor->setText(QString::number(winColour));
    const QColor colour = ColorFromWindows(winColour);
    QPalette pal = PnColor->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, colour);   // the number is there, but not seen
    PnColor->setPalette(pal);
}

void TemplateEditor::RestartRefreshList()
{
    // Starting a running timer would restart it anyway; the stop matters when no row is selected,
    // where a pending write-back must be cancelled.
    RefreshList->stop();
    if (SelectedRow() >= 0)
        RefreshList->start();
}

void TemplateEditor::RefreshListTimer()
{
    // BBOkClick also calls this directly while the timer is running; without the stop it would
    // fire once more later.
    RefreshList->stop();
    const int row = SelectedRow();
    if (row < 0)
        return;
    writeCardTo(row);
    Sketch->RequestRefresh();
}

void TemplateEditor::writeCardTo(int row)
{
    // Hands over the whole card. The list compares it with the state recorded by CardFilled, so
    // fields the user left alone keep their exact value in the row.
    LVElements->WriteBack(row, cardValues());
}

void TemplateEditor::EdContentsChange()
{
    RestartRefreshList();
    updateBGFileEntry();
}

void TemplateEditor::updateBGFileEntry()
{
    // Goes by the name on the card and not by the selected row, so the entry is also off while the
    // card is empty.
    PmBGFile->setEnabled(LbElement->text() == ElementCatalogue()[ElBGFile].element);
}

void TemplateEditor::PreviewElementClick(int tag)
{
    // The tag comes from a preview and is used as a row number, so anything outside the list is
    // ignored.
    if (tag < 0 || tag >= LVElements->rowCount())
        return;
    // Selecting the row in the list raises RowSelected, and LVElementsSelectItem then fills the
    // card as if the row had been clicked there.
    LVElements->selectRow(tag);
}

// --- real page and overflow check ------------------------------------------------------------------

QLayout *TemplateEditor::buildPreviewBar()
{
    RBSkizze = new QRadioButton(QStringLiteral("Skizze"), this);
    RBSkizze->setObjectName(QStringLiteral("RBSkizze"));
    RBSeite = new QRadioButton(QStringLiteral("Seite"), this);
    RBSeite->setObjectName(QStringLiteral("RBSeite"));
    // Checked before the signal is connected, so the start state does not call ShowPageView while
    // the window is still being built.
    RBSkizze->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(RBSkizze);
    group->addButton(RBSeite);
    // Only "Seite" is connected: it toggles in both directions, so "page" is true when the page is
    // chosen and false when the sketch is.
    connect(RBSeite, &QRadioButton::toggled, this,
            [this](bool page) { lb::runShowingErrors([&] { ShowPageView(page); }); });

    // Editable and searchable: the athletes are found by any part of name or start number.
    CBPreviewWith = new QComboBox(this);
    CBPreviewWith->setObjectName(QStringLiteral("CBPreviewWith"));
    CBPreviewWith->setEditable(true);
    // Typed search text must not become an entry: the index in this box, less one, is the index in
    // m_athletes.
    CBPreviewWith->setInsertPolicy(QComboBox::NoInsert);
    CBPreviewWith->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CBPreviewWith->setMinimumContentsLength(28);
    CBPreviewWith->setMaxVisibleItems(20);
    // Entry 0 stands for "no athlete". It is added before the signal is connected, because the
    // first entry of an empty box becomes the current one and would call refreshDraft too early.
    CBPreviewWith->addItem(QStringLiteral("Platzhalter"));
    // The completer works on the box's own model, so it follows when readAthletes fills the box
    // anew.
    auto *completer = new QCompleter(CBPreviewWith->model(), CBPreviewWith);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    CBPreviewWith->setCompleter(completer);
    connect(CBPreviewWith, &QComboBox::currentIndexChanged, this, lb::showingErrors([this] { refreshDraft(); }));
    auto *label = new QLabel(QStringLiteral("Vorschau mit:"), this);
    label->setBuddy(CBPreviewWith);

    SBLongest = new QToolButton(this);
    SBLongest->setObjectName(QStringLiteral("SBLongest"));
    SBLongest->setText(QStringLiteral("Längsten zeigen"));
    SBLongest->setToolTip(QStringLiteral("Die Seite mit dem am stärksten verkleinerten Text des Elements zeigen"));
    // showOverflowMarks enables it once the selected element has an athlete to show.
    SBLongest->setEnabled(false);
    connect(SBLongest, &QToolButton::clicked, this, lb::showingErrors([this] { ShowLongest(); }));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(RBSkizze);
    bar->addWidget(RBSeite);
    bar->addSpacing(16);
    bar->addWidget(label);
    bar->addWidget(CBPreviewWith);
    bar->addWidget(SBLongest);
    bar->addStretch(1);
    return bar;
}

void TemplateEditor::ShowPageView(bool page)
{
    // If the button has to change, its signal runs this method a second time and that inner call
    // does the switching. Back here, the next test finds everything in place and returns.
    if (RBSeite->isChecked() != page)
        RBSeite->setChecked(page);   // comes back here through the button
    // isVisible is also false while the whole window is hidden. The sketch's own hidden state is
    // therefore tested too; otherwise switching back to the sketch in a hidden window would seem
    // to be done already.
    if (PagePanel->isVisible() == page && Sketch->isHidden() == page)
        return;
    Sketch->setVisible(!page);
    PagePanel->setVisible(page);
    // The page grows with the window; the sketch keeps its size.
    m_upper->setStretchFactor(PagePanel, page ? 1 : 0);
    LbNote->setVisible(!page);
    // Must follow setVisible, since refreshDraft draws the page only when the panel is visible.
    refreshDraft();
}

bool TemplateEditor::PageViewShown() const
{
    return RBSeite->isChecked();
}

int TemplateEditor::PreviewAthlete() const
{
    // Entry 0 is "Platzhalter", so entry 3 is athlete 2. Entry 0 gives -1, and so does a box
    // without a current entry; callers take -1 as "show the placeholders".
    const int index = CBPreviewWith->currentIndex() - 1;
    return index >= 0 && index < m_athletes.Count() ? index : -1;
}

void TemplateEditor::SetPreviewAthlete(int athlete)
{
    // The reverse of PreviewAthlete: athlete 2 selects entry 3, and an index outside the list
    // selects the placeholders.
    CBPreviewWith->setCurrentIndex(athlete >= 0 && athlete < m_athletes.Count() ? athlete + 1 : 0);
}

void TemplateEditor::ShowLongest()
{
    const int row = SelectedRow();
    // The range tests come first, so Overflow() is indexed only with a text row. A negative
    // "longest" means there is no athlete to show.
    if (row < 0 || row >= TextElementCount || Overflow()[size_t(row)].longest < 0)
        return;
    // The athlete is set first, so switching to the page draws him at once. If the page is already
    // shown, the change in the box redraws it and ShowPageView has nothing left to do.
    SetPreviewAthlete(Overflow()[size_t(row)].longest);
    ShowPageView(true);
}

void TemplateEditor::readAthletes()
{
    const QString path = ResultsPath ? ResultsPath() : QString();
    const QString shown = CBPreviewWith->currentText();
    // Clearing, filling and selecting would otherwise each call refreshDraft, partly with a
    // half-filled box. The caller, ResultsChanged, asks for one refresh at the end.
    const QSignalBlocker blocker(CBPreviewWith);
    // Without results the page shows the placeholders and nothing is checked; no message:
    // the editor works without results.
    if (path.isEmpty() || !m_athletes.Read(path))
        m_athletes.Clear();
    CBPreviewWith->clear();
    QStringList labels {QStringLiteral("Platzhalter")};
    labels.reserve(m_athletes.Count() + 1);
    for (int a = 0; a < m_athletes.Count(); ++a)
        labels << m_athletes.At(a).label;
    CBPreviewWith->addItems(labels);
    // The athlete shown before stays shown when he is still there.
    const int again = CBPreviewWith->findText(shown);
    // findText gives -1 when the label is gone and 0 for "Platzhalter"; both lead to entry 0. The
    // label is compared, not the index, because the athletes may stand in another order after
    // reading.
    CBPreviewWith->setCurrentIndex(again > 0 ? again : 0);
}

// Brings everything derived from the rows up to date. The draft must have all its inputs before
// the checks run, and the checks must be finished before their marks are shown.
void TemplateEditor::refreshDraft()
{
    // Until a template has been loaded, the path the window would open is used.
    const QString templateFile = m_loadedFile.isEmpty() ? m_templatePath() : m_loadedFile;
    const QString resultsUrl = ResultsUrl ? ResultsUrl() : QString();
    m_draft.SetResultsUrl(resultsUrl);
    m_draft.SetQr(GBQr->Element());
    m_draft.SetRows(Rows(), templateFile, m_core.ProgramFolder());
    m_draft.SetEmptyValues(m_emptyValues);
    // Also runs while the sketch is shown, because the marks in the list and the status bar do not
    // depend on the page view.
    m_overflow.Check(m_draft, m_athletes);
    checkGlyphs();
    showOverflowMarks();
    const QStringList qrNotes = EditorChecks::QrWarnings(m_draft, m_athletes, resultsUrl);
    LbQrHint->setText(qrNotes.join(QLatin1Char('\n')));
    LbQrHint->setVisible(!qrNotes.isEmpty());
    if (PagePanel->isVisible()) {
        const int athlete = PreviewAthlete();
        // Records for each item of the layout which row it came from, so that a click on the page
        // can be reported as a row, as the connection to PreviewElementClick expects.
        std::vector<int> rowOfItem;
        for (size_t i = 0; i < m_draft.Layout()->items.size(); ++i)
            rowOfItem.push_back(m_draft.RowOfItem(int(i)));
        const int selected = SelectedRow();
        // The picture is marked by no box: it covers the whole sheet.
        const int item = selected >= 0 && selected < TextElementCount ? m_draft.ItemOfRow(selected) : -1;
        // A null row stands for "no athlete", so the page shows the placeholders themselves.
        PagePanel->ShowPage(m_draft.Page(athlete >= 0 ? &m_athletes.At(athlete).row : nullptr), std::move(rowOfItem),
                            item);
    }
}

void TemplateEditor::checkGlyphs()
{
    // Measured again only for a row whose text or athletes changed.
    const QString athletes = m_athletes.FileName() + QLatin1Char('\n') + QString::number(m_athletes.Count());
    // Only text rows are checked; the picture has no glyphs.
    for (int r = 0; r < TextElementCount; ++r) {
        // The text is requested without an athlete, so choosing another one for the preview does
        // not cause a new measurement.
        const QString key = athletes + QLatin1Char('\n') + m_draft.Text(r, nullptr);
        if (key == m_glyphKeys[size_t(r)])
            continue;
        m_glyphKeys[size_t(r)] = key;
        m_glyphWarnings[size_t(r)] = EditorChecks::GlyphWarnings(m_draft, r, m_athletes);
    }
}

// Joins the results of the overflow and glyph checks into one text per row, so both must have run
// before.
void TemplateEditor::showOverflowMarks()
{
    std::array<QString, TextElementCount> warnings;
    for (int r = 0; r < TextElementCount; ++r) {
        QString &text = warnings[size_t(r)];
        text = Overflow()[size_t(r)].Hint();
        // The line break is added only when a hint stands before it: hint "A" with glyph warnings
        // "B" and "C" gives three lines, while "B" alone gives one without an empty line above.
        if (!m_glyphWarnings[size_t(r)].isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + m_glyphWarnings[size_t(r)].join('\n');
    }
    // Rows without a finding are passed as empty texts, so a warning that no longer applies is
    // replaced as well.
    LVElements->ShowWarnings(warnings);
    const int row = SelectedRow();
    SBLongest->setEnabled(row >= 0 && row < TextElementCount && Overflow()[size_t(row)].longest >= 0);
    const int vanished = VanishedCertificates();
    if (vanished > 0)
        StatusBar->showMessage(EmptyValueRules::VanishedText(vanished));
    else
        StatusBar->clearMessage();
}

// The moved position is stored in the QR card, whose element BBOkClick compares and saves.
void TemplateEditor::qrMoved(int x, int y)
{
    // The sketch shows one pixel per millimetre: the square's place is the element's.
    GBQr->SetPosition(x, y);
}

// --- variables, font, picture ------------------------------------------------------------------------

void TemplateEditor::InsertVariable(const QString &caption)
{
    QString name = caption;
    // In a menu text "&" marks the shortcut letter and may be part of the caption; inside the
    // brackets it would spoil the placeholder's name.
    name.remove(QLatin1Char('&'));
    const QString variable = QLatin1Char('[') + name + QLatin1Char(']');
    const QString text = EdContents->text();
    // A selection is not replaced: the variable goes in front of it. With "Am Ort", the cursor at
    // 3 and "Datum", the result is "Am [Datum]Ort" and the cursor moves to 3 + 7 = 10.
    int p = EdContents->hasSelectedText() ? EdContents->selectionStart() : EdContents->cursorPosition();
    // A cursor at the very start counts as "no place chosen", so the variable is appended at the
    // end.
    if (p <= 0)
        p = text.size();
    EdContents->setText(text.left(p) + variable + text.mid(p));
    EdContents->setCursorPosition(p + variable.size());
    EdContents->setFocus(Qt::OtherFocusReason);   // typing goes on behind the variable
}

void TemplateEditor::SBVarsClick()
{
    PMVars->popup(SBVars->mapToGlobal(QPoint(2, 12)));
}

void TemplateEditor::SBFontDialogClick()
{
    // Filled from the card and not from the row, so edits still waiting for their write-back are
    // included.
    FontChoice choice;
    choice.name = LbFontName->text();
    // 14 is used when the card shows no readable height.
    choice.size = ElementNumber(LbFontHeight->text(), 14);
    choice.colour = ColorFromWindows(m_swatchColour);
    choice.bold = CBFett->isChecked();
    choice.italic = CBKursiv->isChecked();
    choice.underline = CBUnderline->isChecked();
    // Without a dialog function, or when the user cancels, the card stays as it is and no
    // write-back is started.
    if (!RunFontDialog || !RunFontDialog(choice))
        return;
    // Name, height and colour are kept in labels, which send no change signal. The timer is
    // therefore restarted explicitly at the end; the check boxes alone would do so only if one of
    // them changed.
    LbFontName->setText(choice.name);
    // A choice without a positive size keeps the height shown so far.
    if (choice.size > 0)
        LbFontHeight->setText(QString::number(choice.size));
    setSwatch(WindowsFromColor(choice.colour));
    CBFett->setChecked(choice.bold);
    CBKursiv->setChecked(choice.italic);
    CBUnderline->setChecked(choice.underline);
    // Centring is no font property and strike-out is not kept.
    RestartRefreshList();
}

void TemplateEditor::PmBGFileClick()
{
    // Clicks on the labels "Element" and "Inhalt" lead here for whatever row is on the card, so
    // other elements must be turned away.
    if (LbElement->text() != ElementCatalogue()[ElBGFile].element)
        return;
    // Before a template has been loaded, the connection's current file gives the folder to start
    // in.
    const QString file = m_loadedFile.isEmpty() ? m_core.ABSDB.DatabaseFileName() : m_loadedFile;
    OpenBGFile->setDirectory(QFileInfo(file).absolutePath());
    if (OpenBGFile->exec() != QDialog::Accepted || OpenBGFile->selectedFiles().isEmpty())
        return;
    // Only the name is stored: the picture is looked for beside the template.
    EdContents->setText(QFileInfo(OpenBGFile->selectedFiles().first()).fileName());
}

bool TemplateEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed: the box still handles the key itself after the timer has been
    // started.
    if (event->type() == QEvent::KeyRelease
        && (watched == CBFett || watched == CBKursiv || watched == CBUnderline || watched == CBZentriert))
        RestartRefreshList();
    // Clicks on the labels of a disabled card (no row selected) do nothing, as on its fields.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && watched->isWidgetType() && static_cast<QWidget *>(watched)->isEnabled()) {
        // These two labels are a shortcut to the picture dialog. For other elements PmBGFileClick
        // returns at once, but the click still counts as handled.
        if (watched == LbElement || watched == LbInhalt) {
            lb::runShowingErrors([this] { PmBGFileClick(); });
            return true;
        }
        // The name, the height and the colour square all open the same font dialog as the "Aa"
        // button.
        if (watched == LbFontName || watched == LbFontHeight || watched == PnColor) {
            lb::runShowingErrors([this] { SBFontDialogClick(); });
            return true;
        }
    }
    // Everything not handled above must be passed on, or the watched labels and boxes would lose
    // their normal behaviour.
    return QWidget::eventFilter(watched, event);
}
