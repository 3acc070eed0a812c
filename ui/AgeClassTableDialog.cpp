/*
 * Lets the user edit the age class table as plain text. The constructor fills the editor from the
 * settings, the preset button replaces its text, and accept() parses, stores and closes in that
 * order. The settings change only when a parsed table is stored, so cancelling after loading the
 * preset leaves them as they were.
 */
#include "ui/AgeClassTableDialog.h"

#include "store/AgeClassTable.h"
#include "store/Errors.h"
#include "store/UserMessages.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Serves as window title and as title of the message boxes.
const QString Title = QStringLiteral("Altersklassen");
}   // namespace

AgeClassTableDialog::AgeClassTableDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AgeClassTableDialog"));
    setWindowTitle(Title);
    resize(420, 520);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Eine Zeile je Altersklasse: Code;Geschlecht (M oder W);von;bis (Alter im "
                                           "Jahr des Wettkampfs, „bis“ leer für „und älter“). Die erste passende "
                                           "Zeile gilt."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    EdLines = new QPlainTextEdit(this);
    EdLines->setObjectName(QStringLiteral("EdLines"));
    EdLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The editor holds the text form of the table, the same form that accept() parses again.
    EdLines->setPlainText(AgeClassTable::FromSettings().Text());
    layout->addWidget(EdLines, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Speichern"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // A button with the reset role triggers neither accepted nor rejected, so the dialog stays
    // open and the preset can still be edited before it is saved.
    BBPreset = buttons->addButton(QStringLiteral("Voreinstellung"), QDialogButtonBox::ResetRole);
    BBPreset->setObjectName(QStringLiteral("BBPreset"));
    BBPreset->setToolTip(QStringLiteral("Die Altersklassen des Deutschen Leichtathletik-Verbands eintragen."));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AgeClassTableDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AgeClassTableDialog::reject);
    connect(BBPreset, &QPushButton::clicked, this, [this] { EdLines->setPlainText(AgeClassTable::Preset().Text()); });
}

// Overrides the slot behind "Speichern", so the dialog closes only if the base class is reached at
// the end.
void AgeClassTableDialog::accept()
{
    QString error;
    const AgeClassTable table = AgeClassTable::Parse(EdLines->toPlainText(), &error);
    // An empty table counts as a failed parse, and the text Parse left in error is shown. A table
    // without classes is therefore never stored.
    if (table.Empty()) {
        lb::showMessage({lb::MessageIcon::Warning, Title, error, lb::MessageButtons::Ok});
        return;
    }
    // If storing fails, the return below keeps the dialog open with the typed text, ready for
    // another try.
    try {
        table.Store();
    } catch (const ELorbeerblatt &storeError) {
        lb::showMessage(
            {lb::MessageIcon::Error, Title,
             QStringLiteral("Die Altersklassen konnten nicht gespeichert werden: %1").arg(storeError.message()),
             lb::MessageButtons::Ok});
        return;
    }
    // The base version must be named: a plain accept() would call this method again without end.
    QDialog::accept();
}
