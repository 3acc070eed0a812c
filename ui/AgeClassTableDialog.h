#pragma once
// The dialog "Altersklassen": the table an import computes age classes from, one line
// "Code;Geschlecht;von;bis" per class, to edit and store in the settings, or to set back to
// the German athletics classes.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class AgeClassTableDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AgeClassTableDialog(QWidget *parent = nullptr);

    QPlainTextEdit *EdLines = nullptr;
    QPushButton *BBPreset = nullptr;   // "Voreinstellung"

    // Stores the lines when they read; a line that does not is said in a message box and the
    // dialog stays open.
    void accept() override;
};
