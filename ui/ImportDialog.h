#pragma once
// The import dialog "Ergebnisse importieren": the first rows of a results file under the
// guessed (or remembered) column mapping, a combo box per column to change it, encoding and
// delimiter as read and changeable, the event-wide values, "Ersetzen" or "Hinzufügen",
// whether non-finishers are imported, the age class as code or text, and what is computed
// (age classes from birth year and sex, age-class places, places from times). It reads the file through the widget-free import core
// and hands back the options; the caller runs the import.

#include "store/ResultsImport.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class ImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportDialog(QWidget *parent = nullptr);

    // Reads the file for the preview. A file that cannot be read is said in a message box;
    // false then (the dialog is not to be shown).
    bool Load(const QString &file);

    // What the import is to do, as chosen in the dialog.
    ImportOptions Options() const;
    const ImportPreview &Preview() const { return m_preview; }

    // The mapping combo box of a column of the file.
    QComboBox *MappingBox(int column) const { return m_mappingBoxes.value(column); }

    QLabel *LbFile = nullptr;
    QLabel *LbInfo = nullptr;    // header line and row count
    QLabel *LbError = nullptr;   // why the file cannot be imported as mapped
    QComboBox *CBEncoding = nullptr;
    QComboBox *CBDelimiter = nullptr;
    QTableWidget *Table = nullptr;   // row 0: the mapping combo boxes; then the first rows
    QLineEdit *EdWettkampf = nullptr;
    QLineEdit *EdOrt = nullptr;
    QLineEdit *EdDatum = nullptr;
    QRadioButton *RBAdd = nullptr;       // "Hinzufügen"
    QRadioButton *RBReplace = nullptr;   // "Ersetzen"
    QCheckBox *CBNonFinishers = nullptr;
    QComboBox *CBAgeClassForm = nullptr;   // "nur das Kürzel" / "Text wie in der Datei"
    QCheckBox *CBComputeAgeClasses = nullptr;
    QPushButton *BBAgeClassTable = nullptr;   // "Altersklassen ..."
    QCheckBox *CBComputeAgeClassPlaces = nullptr;
    QCheckBox *CBComputePlaces = nullptr;
    QPushButton *BBImport = nullptr;   // "Importieren"
    QPushButton *BBAbort = nullptr;    // "Abbrechen"

    void accept() override;

private:
    // Reads the file again with the chosen encoding and delimiter; keepMapping keeps the
    // combo boxes' choice where the header still has as many columns.
    void reread(bool keepMapping);
    void fill();
    void mappingChanged();
    // Ticks the computations a file needs: what it lacks and can be computed from its columns.
    void suggestComputations();
    QVector<ImportField> chosenMapping() const;

    QString m_file;
    ImportPreview m_preview;
    QList<QComboBox *> m_mappingBoxes;
    bool m_filling = false;
};
