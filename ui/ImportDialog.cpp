/*
 * Lets the user check and adjust how a results file is read before it is imported. Load() reads a
 * preview and fill() puts it into the widgets; a change of encoding or delimiter goes through
 * reread(), which takes a new preview and fills again. The mapping boxes above the columns hold
 * the current mapping, which chosenMapping() collects for the checks and for Options(). After each
 * change of the mapping mappingChanged() decides whether the import button is enabled. The flag
 * m_filling keeps changes made by the code from being handled as the user's.
 */
#include "ui/ImportDialog.h"

#include "store/ColumnMapping.h"
#include "store/UserMessages.h"
#include "ui/AgeClassTableDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString Title = QStringLiteral("Ergebnisse importieren");

// One entry of the delimiter box. The label is shown; the delimiter is stored as the item's data,
// as a string of one character, and Options() takes it back from there.
struct DelimiterChoice
{
    QChar delimiter;
    const char *label;
};
const DelimiterChoice Delimiters[] = {
    {QLatin1Char(';'), "Semikolon ( ; )"},
    {QLatin1Char(','), "Komma ( , )"},
    {QLatin1Char('\t'), "Tabulator"},
};

// The order here is just the order in the box. Entries are found by their data and not by
// position, so they can be rearranged.
const ImportEncoding Encodings[] = {ImportEncoding::Utf8, ImportEncoding::Windows1252, ImportEncoding::Utf16};

// The greyed look of a column that is not imported.
const QColor NotImported(150, 150, 150);

}   // namespace

ImportDialog::ImportDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(Title);
    resize(860, 600);

    auto *layout = new QVBoxLayout(this);
    LbFile = new QLabel(this);
    LbFile->setObjectName(QStringLiteral("LbFile"));
    LbFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LbFile);

    auto *readRow = new QHBoxLayout;
    CBEncoding = new QComboBox(this);
    CBEncoding->setObjectName(QStringLiteral("CBEncoding"));
    for (ImportEncoding encoding : Encodings)
        CBEncoding->addItem(ImportEncodings::Name(encoding), int(encoding));
    CBDelimiter = new QComboBox(this);
    CBDelimiter->setObjectName(QStringLiteral("CBDelimiter"));
    for (const DelimiterChoice &choice : Delimiters)
        CBDelimiter->addItem(QString::fromUtf8(choice.label), QString(choice.delimiter));
    auto *encodingLabel = new QLabel(QStringLiteral("&Zeichensatz:"), this);
    encodingLabel->setBuddy(CBEncoding);
    auto *delimiterLabel = new QLabel(QStringLiteral("&Trennzeichen:"), this);
    delimiterLabel->setBuddy(CBDelimiter);
    readRow->addWidget(encodingLabel);
    readRow->addWidget(CBEncoding);
    readRow->addSpacing(16);
    readRow->addWidget(delimiterLabel);
    readRow->addWidget(CBDelimiter);
    readRow->addSpacing(16);
    LbInfo = new QLabel(this);
    LbInfo->setObjectName(QStringLiteral("LbInfo"));
    readRow->addWidget(LbInfo, 1);
    layout->addLayout(readRow);

    auto *hint =
        new QLabel(QStringLiteral("Die erste Zeile der Tabelle sagt, wohin jede Spalte der Datei kommt:"), this);
    layout->addWidget(hint);
    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionMode(QAbstractItemView::NoSelection);
    Table->setWordWrap(false);
    layout->addWidget(Table, 1);

    LbError = new QLabel(this);
    LbError->setObjectName(QStringLiteral("LbError"));
    LbError->setWordWrap(true);
    LbError->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    layout->addWidget(LbError);

    auto *event = new QGroupBox(QStringLiteral("Für Zeilen, denen die Datei nichts mitgibt"), this);
    auto *eventForm = new QFormLayout(event);
    EdWettkampf = new QLineEdit(event);
    EdWettkampf->setObjectName(QStringLiteral("EdWettkampf"));
    EdOrt = new QLineEdit(event);
    EdOrt->setObjectName(QStringLiteral("EdOrt"));
    EdDatum = new QLineEdit(event);
    EdDatum->setObjectName(QStringLiteral("EdDatum"));
    EdDatum->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    eventForm->addRow(QStringLiteral("&Wettkampf:"), EdWettkampf);
    eventForm->addRow(QStringLiteral("&Ort:"), EdOrt);
    eventForm->addRow(QStringLiteral("&Datum:"), EdDatum);
    layout->addWidget(event);

    auto *howRow = new QHBoxLayout;
    RBAdd = new QRadioButton(QStringLiteral("Hinzufügen"), this);
    RBAdd->setObjectName(QStringLiteral("RBAdd"));
    RBAdd->setToolTip(QStringLiteral("Die Zeilen der Datei kommen zu den Ergebnissen hinzu."));
    RBReplace = new QRadioButton(QStringLiteral("Ersetzen"), this);
    RBReplace->setObjectName(QStringLiteral("RBReplace"));
    RBReplace->setToolTip(QStringLiteral("Die Zeilen der Datei ersetzen alle bisherigen Ergebnisse."));
    auto *how = new QButtonGroup(this);
    how->addButton(RBAdd);
    how->addButton(RBReplace);
    // Adding loses nothing: replacing must be chosen.
    RBAdd->setChecked(true);
    CBNonFinishers =
        new QCheckBox(QStringLiteral("Auch Teilnehmer ohne Platz oder Zeit importieren (DNF, DSQ, DNS ...)"), this);
    CBNonFinishers->setObjectName(QStringLiteral("CBNonFinishers"));
    howRow->addWidget(RBAdd);
    howRow->addWidget(RBReplace);
    howRow->addSpacing(24);
    howRow->addWidget(CBNonFinishers, 1);
    layout->addLayout(howRow);

    auto *computed = new QGroupBox(QStringLiteral("Altersklassen und Plätze"), this);
    auto *computedLayout = new QVBoxLayout(computed);
    auto *formRow = new QHBoxLayout;
    CBAgeClassForm = new QComboBox(computed);
    CBAgeClassForm->setObjectName(QStringLiteral("CBAgeClassForm"));
    // The order of these two entries matters: Options() reads index 1 as "keep the text".
    CBAgeClassForm->addItem(QStringLiteral("nur das Kürzel"));
    CBAgeClassForm->addItem(QStringLiteral("Text wie in der Datei"));
    CBAgeClassForm->setToolTip(
        QStringLiteral("„Senioren M35 (35-39 Jahre)“ wird zu „M35“; ein Text ohne Kürzel bleibt, wie er ist."));
    auto *formLabel = new QLabel(QStringLiteral("A&ltersklasse:"), computed);
    formLabel->setBuddy(CBAgeClassForm);
    formRow->addWidget(formLabel);
    formRow->addWidget(CBAgeClassForm);
    formRow->addStretch(1);
    computedLayout->addLayout(formRow);
    auto *classRow = new QHBoxLayout;
    CBComputeAgeClasses =
        new QCheckBox(QStringLiteral("Altersklassen aus Jahrgang und Geschlecht berechnen"), computed);
    CBComputeAgeClasses->setObjectName(QStringLiteral("CBComputeAgeClasses"));
    CBComputeAgeClasses->setToolTip(QStringLiteral("Nur für Zeilen, in denen die Datei keine Altersklasse nennt."));
    BBAgeClassTable = new QPushButton(QStringLiteral("Altersklassen ..."), computed);
    BBAgeClassTable->setObjectName(QStringLiteral("BBAgeClassTable"));
    classRow->addWidget(CBComputeAgeClasses);
    classRow->addWidget(BBAgeClassTable);
    classRow->addStretch(1);
    computedLayout->addLayout(classRow);
    CBComputeAgeClassPlaces = new QCheckBox(QStringLiteral("AK-Plätze aus den Plätzen berechnen"), computed);
    CBComputeAgeClassPlaces->setObjectName(QStringLiteral("CBComputeAgeClassPlaces"));
    CBComputePlaces = new QCheckBox(QStringLiteral("Plätze aus den Zeiten berechnen"), computed);
    CBComputePlaces->setObjectName(QStringLiteral("CBComputePlaces"));
    computedLayout->addWidget(CBComputeAgeClassPlaces);
    computedLayout->addWidget(CBComputePlaces);
    layout->addWidget(computed);
    connect(BBAgeClassTable, &QPushButton::clicked, this, [this] {
        AgeClassTableDialog dialog(this);
        dialog.exec();
    });

    auto *buttons = new QDialogButtonBox(this);
    BBImport = buttons->addButton(QStringLiteral("Importieren"), QDialogButtonBox::AcceptRole);
    BBImport->setObjectName(QStringLiteral("BBImport"));
    BBImport->setDefault(true);
    BBAbort = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    BBAbort->setObjectName(QStringLiteral("BBAbort"));
    layout->addWidget(buttons);

    // The accept button leads to the override below, which can refuse to close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportDialog::reject);
    // Another encoding normally leaves the columns where they are, so the user's mapping is kept.
    // Another delimiter splits the lines differently, so the mapping is determined anew. Both
    // handlers stay quiet while fill() sets the boxes itself.
    connect(CBEncoding, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            reread(true);
    });
    connect(CBDelimiter, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            reread(false);
    });
}

// The options carry nothing but the file, so encoding, delimiter and mapping come from the
// preview. The order at the end matters: suggestComputations() reads the mapping boxes, and these
// exist only after fill().
bool ImportDialog::Load(const QString &file)
{
    m_file = file;
    ImportOptions options;
    options.file = file;
    m_preview = ResultsImport::Preview(options);
    // A file that cannot be read at all has nothing to show. One whose header maps to neither
    // name nor start number is shown: the mapping can be set by hand.
    if (m_preview.header.isEmpty()) {
        lb::showMessage(
            {lb::MessageIcon::Error, Title,
             m_preview.error.isEmpty() ? QStringLiteral("Die Datei kann nicht gelesen werden.") : m_preview.error,
             lb::MessageButtons::Ok});
        return false;
    }
    fill();
    suggestComputations();
    return true;
}

// Example: a file with birth year, sex and time, but no age class and no places, gets all three
// ticks. If it also has a place column, the places are not computed, and the age-class places are
// still ticked because the place is known. This runs on loading only, so a later reread leaves the
// user's ticks alone.
void ImportDialog::suggestComputations()
{
    const QVector<ImportField> mapping = chosenMapping();
    const bool ageClass = mapping.contains(ImportField::AK);
    const bool birth = mapping.contains(ImportField::Geschlecht) && mapping.contains(ImportField::Jahrgang);
    const bool place = mapping.contains(ImportField::Platz);
    const bool time = mapping.contains(ImportField::Leistung);
    CBComputeAgeClasses->setChecked(!ageClass && birth);
    CBComputePlaces->setChecked(!place && time);
    // Age-class places need both a class, given or computed, and an order, given by place or time.
    CBComputeAgeClassPlaces->setChecked(!mapping.contains(ImportField::AKPlatz) && (ageClass || birth)
                                        && (place || time));
}

// The new reading goes into a local preview first and replaces m_preview only when it has a
// header. Until then the last working reading stays available.
void ImportDialog::reread(bool keepMapping)
{
    ImportOptions options = Options();
    // Must be taken before fill(), which replaces the boxes it is read from.
    const QVector<ImportField> kept = chosenMapping();
    // Options() fills in the mapping of the boxes, which belongs to the previous reading; cleared,
    // it does not bind the new one.
    options.mapping.clear();
    ImportPreview preview = ResultsImport::Preview(options);
    if (preview.header.isEmpty()) {
        lb::showMessage(
            {lb::MessageIcon::Error, Title,
             preview.error.isEmpty() ? QStringLiteral("Die Datei kann so nicht gelesen werden.") : preview.error,
             lb::MessageButtons::Ok});
        // Also sets the encoding and delimiter boxes back to the values of m_preview, so they
        // match the table again.
        fill();   // back to the reading that worked
        return;
    }
    // Columns are matched by position, so the old mapping fits only a header of the same length:
    // with 8 columns before and 8 now it is kept, with 8 before and 1 now the new preview's own
    // mapping is used.
    if (keepMapping && preview.header.size() == kept.size())
        preview.mapping = kept;
    m_preview = std::move(preview);
    fill();
}

// Rebuilds the table and its mapping boxes from m_preview; the fields for the event and the import
// options are not touched.
void ImportDialog::fill()
{
    // Setting the boxes below emits their change signals. Without the flag the encoding and
    // delimiter handlers would start a reread in the middle of the filling.
    m_filling = true;
    LbFile->setText(QStringLiteral("Datei: ") + QDir::toNativeSeparators(m_file));
    // Encoding and delimiter apply to text files only. For other formats both boxes are disabled
    // and the delimiter box is left without a selection.
    const bool text = m_preview.format == ImportTable::Format::Text;
    CBEncoding->setEnabled(text);
    CBDelimiter->setEnabled(text);
    CBEncoding->setCurrentIndex(CBEncoding->findData(int(m_preview.encoding)));
    CBDelimiter->setCurrentIndex(text ? CBDelimiter->findData(QString(m_preview.delimiter)) : -1);

    QString info =
        QStringLiteral("Kopfzeile in Zeile %1, darunter %2 Zeilen").arg(m_preview.headerLine).arg(m_preview.rowCount);
    if (m_preview.byteOrderMark)
        info += QStringLiteral(", mit Byte-Order-Mark");
    if (m_preview.mappingRemembered)
        info += QStringLiteral("; Zuordnung wie beim letzten Import dieser Kopfzeile");
    LbInfo->setText(info);

    const int columns = int(m_preview.header.size());
    Table->clear();
    Table->setColumnCount(columns);
    // Row 0 is for the mapping boxes, so preview row r stands in table row r + 1: 20 preview rows
    // make 21 table rows.
    Table->setRowCount(1 + int(m_preview.rows.size()));
    Table->setHorizontalHeaderLabels(m_preview.header);
    QStringList lines {QStringLiteral("Spalte für")};
    // The row headings show the line numbers recorded for the rows, not a count of the rows shown.
    for (const ImportRecord &record : m_preview.rows)
        lines << QString::number(record.line);
    Table->setVerticalHeaderLabels(lines);
    // The list must follow the table: chosenMapping() goes through it, and boxes of an earlier
    // filling no longer belong to a column.
    m_mappingBoxes.clear();
    for (int c = 0; c < columns; ++c) {
        auto *box = new QComboBox(Table);
        box->setObjectName(QStringLiteral("CBMapping%1").arg(c));
        // "None" must stay the first entry, because the handler below releases a field by
        // selecting index 0.
        box->addItem(ImportFields::Label(ImportField::None), int(ImportField::None));
        // The data is the index f, which chosenMapping() casts straight back to an ImportField.
        // The selection below searches for the numeric value of the field, so AtIndex(f) and the
        // value f have to agree.
        for (int f = 0; f < ImportFieldCount; ++f)
            box->addItem(ImportFields::Label(ImportFields::AtIndex(f)), f);
        // A mapping shorter than the header leaves the remaining columns without a field.
        const ImportField field = c < m_preview.mapping.size() ? m_preview.mapping[c] : ImportField::None;
        box->setCurrentIndex(box->findData(int(field)));
        Table->setCellWidget(0, c, box);
        m_mappingBoxes << box;
        // Example: column 2 has the place and the user gives the place to column 5 as well; column
        // 2 then falls back to "None". Choosing "None" takes nothing from other columns, since
        // several columns may be left out.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
            if (m_filling)
                return;
            // A field comes from one column only: the column that had it gives it up.
            const int field = box->currentData().toInt();
            // The other box's change would run this same handler; the flag stops that, and
            // mappingChanged() runs once at the end.
            m_filling = true;
            for (QComboBox *other : std::as_const(m_mappingBoxes))
                if (other != box && field != int(ImportField::None) && other->currentData().toInt() == field)
                    other->setCurrentIndex(0);
            m_filling = false;
            mappingChanged();
        });
        // A row with fewer cells than the header gets empty text in the remaining columns.
        for (int r = 0; r < int(m_preview.rows.size()); ++r)
            Table->setItem(r + 1, c, new QTableWidgetItem(m_preview.rows[size_t(r)].cells.value(c)));
    }
    Table->resizeColumnsToContents();
    // Keeps the columns between 90 and 260 pixels: a content width of 40 becomes 90, one of 400
    // becomes 260. The mapping boxes stay usable and a long text does not push the other columns
    // away.
    for (int c = 0; c < columns; ++c)
        Table->setColumnWidth(c, qBound(90, Table->columnWidth(c), 260));
    m_filling = false;
    // The boxes' signals were suppressed during the filling, so the colours, the error text and
    // the import button are brought up to date here.
    mappingChanged();
}

// One entry per column, in column order; empty before the first fill(). The user's changes are in
// the boxes and are not written back to m_preview.mapping.
QVector<ImportField> ImportDialog::chosenMapping() const
{
    QVector<ImportField> mapping;
    for (QComboBox *box : m_mappingBoxes)
        mapping << ImportField(box->currentData().toInt());
    return mapping;
}

// Starts at row 1, as row 0 holds boxes instead of items. Columns set to "None" are greyed, the
// others get the normal text colour again. An unusable mapping shows the error line and disables
// the import button until a box is changed.
void ImportDialog::mappingChanged()
{
    const QVector<ImportField> mapping = chosenMapping();
    for (int c = 0; c < int(mapping.size()); ++c) {
        const bool imported = mapping[c] != ImportField::None;
        for (int r = 1; r < Table->rowCount(); ++r)
            if (QTableWidgetItem *item = Table->item(r, c))
                item->setForeground(imported ? palette().color(QPalette::Text) : NotImported);
    }
    const bool usable = ColumnMapping::Usable(mapping);
    LbError->setText(usable ? QString()
                            : QStringLiteral("Keine Spalte ist dem Namen oder der Startnummer zugeordnet; so kann "
                                             "nichts importiert werden."));
    LbError->setVisible(!usable);
    BBImport->setEnabled(usable);
}

// Can be called at any time, since it builds the options from the current state of the widgets;
// reread() uses it too, before the dialog is confirmed.
ImportOptions ImportDialog::Options() const
{
    ImportOptions options;
    options.file = m_file;
    // For other formats than text the encoding and the delimiter keep the defaults of
    // ImportOptions.
    if (m_preview.format == ImportTable::Format::Text) {
        if (CBEncoding->currentIndex() >= 0)
            options.encoding = ImportEncoding(CBEncoding->currentData().toInt());
        // Without a selection the data would be an empty string, which has no character at
        // position 0.
        if (CBDelimiter->currentIndex() >= 0)
            options.delimiter = CBDelimiter->currentData().toString().at(0);
    }
    options.mapping = chosenMapping();
    options.wettkampf = EdWettkampf->text().trimmed();
    options.ort = EdOrt->text().trimmed();
    options.datum = EdDatum->text().trimmed();
    options.replace = RBReplace->isChecked();
    options.includeNonFinishers = CBNonFinishers->isChecked();
    options.ageClassAsText = CBAgeClassForm->currentIndex() == 1;
    options.computeAgeClasses = CBComputeAgeClasses->isChecked();
    options.computeAgeClassPlaces = CBComputeAgeClassPlaces->isChecked();
    options.computePlacesFromTime = CBComputePlaces->isChecked();
    return options;
}

// The mapping is tested again because accept() is public and can be reached without the import
// button. A date that is refused keeps the dialog open, with the focus in the date field, so the
// other entries are not lost.
void ImportDialog::accept()
{
    if (!ColumnMapping::Usable(chosenMapping()))
        return;
    if (!ResultsImport::ValidEventDate(EdDatum->text())) {
        lb::showMessage({lb::MessageIcon::Warning, Title,
                         QStringLiteral("„%1“ ist kein Datum der Form TT.MM.JJJJ.").arg(EdDatum->text().trimmed()),
                         lb::MessageButtons::Ok});
        EdDatum->setFocus();
        return;
    }
    QDialog::accept();
}
