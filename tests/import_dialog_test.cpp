// The import dialog with real widgets on real files: the preview under the guessed mapping,
// encoding and delimiter as read and changed, a changed mapping that the import follows and
// that is remembered for the next file with the same header, a mapping without name and
// number, and the main window: menu entry, a dropped file opening the dialog, the summary and
// the results window showing the new rows.

#include "app/MainWindow.h"
#include "app/Program.h"
#include "store/ResultsImport.h"
#include "store/ResultsTableModel.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"
#include "ui/AgeClassTableDialog.h"
#include "ui/ConfigurationDialog.h"
#include "ui/ImportDialog.h"
#include "ui/ResultsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

using lbtest::querySqlite;

// The file object goes out of scope on return, which flushes and closes it, so the caller can open
// the path at once. The open is checked with EXPECT because a googletest ASSERT needs a function
// that returns void.
QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A Windows-1252 export with a header the guess knows partly: "Mannschaftsname" is unknown.
QByteArray windowsExport(int rows)
{
    QByteArray bytes = "Platz;Stnr;Nachname;Vorname;Mannschaftsname;Zeit;Wettbewerb\r\n";
    // A hex escape swallows the hex digits that follow it; "\xfc" stands before "l", "r" and "n"
    // here, so it ends where it should. A name with a letter from a to f behind the umlaut would
    // need a split literal. The minutes stay between 30 and 49: row 20 gets start number 120 and
    // the time 0:30:00.
    for (int i = 1; i <= rows; ++i)
        bytes += QByteArray::number(i) + ";" + QByteArray::number(100 + i) + ";M\xfcller" + QByteArray::number(i)
            + ";J\xfcrgen;TSV Gr\xfcnwald;0:" + QByteArray::number(30 + i % 20) + ":00;10 km\r\n";
    return bytes;
}

QString fieldLabel(const ImportDialog &dialog, int column)
{
    return dialog.MappingBox(column)->currentText();
}

// Looks the entry up by its stored number, not its German label, and selects it as code would do
// for a user: the box's change signal makes the dialog react. A field the box does not offer gives
// index -1 and clears the selection.
void choose(QComboBox *box, ImportField field)
{
    box->setCurrentIndex(box->findData(int(field)));
}

// googletest builds a new fixture for each test, so the folder starts empty and message counts
// cover one test alone.
class ImportDialogTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    lbtest::MessageRecorder messages;
};

// Expects the guess, so no mapping may be remembered for this header when the test runs.
// AChangedMappingIsImportedAndRememberedForTheSameHeader uses the same header and leaves one
// behind.
TEST_F(ImportDialogTest, ShowsTheFirstTwentyRowsUnderTheGuessedMappingAndHowTheFileWasRead)
{
    // Thirty rows are more than the preview holds, so the cut and the full row count can be told
    // apart.
    const QString file = writeFile(folder.path(), QStringLiteral("ergebnis.csv"), windowsExport(30));
    ImportDialog dialog;
    ASSERT_TRUE(dialog.Load(file));
    dialog.show();

    EXPECT_EQ(dialog.CBEncoding->currentText(), QStringLiteral("Windows-1252"));
    EXPECT_EQ(dialog.CBDelimiter->currentText(), QStringLiteral("Semikolon ( ; )"));
    EXPECT_TRUE(dialog.CBEncoding->isEnabled());
    QTableWidget *table = dialog.Table;
    ASSERT_EQ(table->columnCount(), 7);
    // Table row 0 holds no athlete. The first one stands in row 1, so item(20, 1) is the start
    // number of the twentieth: 100 + 20.
    EXPECT_EQ(table->rowCount(), 1 + ResultsImport::PreviewRows);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Nachname"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("Müller1"));
    EXPECT_EQ(table->item(20, 1)->text(), QStringLiteral("120"));
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), QStringLiteral("2"));   // line of the file
    EXPECT_TRUE(dialog.LbInfo->text().contains(QStringLiteral("darunter 30 Zeilen")));

    const QStringList guessed {"Platz", "Startnr.", "Name", "Vorname", "(nicht importieren)", "Leistung", "Lauf"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(fieldLabel(dialog, c), guessed[c]) << c;
    EXPECT_TRUE(dialog.BBImport->isEnabled());
    EXPECT_TRUE(dialog.RBAdd->isChecked());   // adding is the default: nothing is lost
    EXPECT_FALSE(dialog.CBNonFinishers->isChecked());
    EXPECT_EQ(messages.count(), 0);
}

// An export with birth years and times but no class or place: the dialog ticks what the file
// lacks, the import computes it, and the class table edited in its dialog is the one used.
TEST_F(ImportDialogTest, TicksTheComputationsAFileNeedsAndUsesTheEditedClassTable)
{
    // The faster runner comes second in the file. Places taken from the row order would be 1 and
    // 2, computed ones are 2 and 1.
    const QString file = writeFile(folder.path(), QStringLiteral("jahrgaenge.csv"),
                                   "Stnr;Name;Jg.;m/w;Zeit\n7;Adler;1990;m;0:31:00\n8;Biber;1991;w;0:30:00\n");
    const QString results = lbtest::makeResultsFile(folder.path(), {});
    ImportDialog dialog;
    ASSERT_TRUE(dialog.Load(file));
    EXPECT_EQ(fieldLabel(dialog, 2), QStringLiteral("Jahrgang / Geburtsdatum"));
    EXPECT_EQ(fieldLabel(dialog, 3), QStringLiteral("Geschlecht"));
    EXPECT_TRUE(dialog.CBComputeAgeClasses->isChecked());
    EXPECT_TRUE(dialog.CBComputePlaces->isChecked());
    EXPECT_TRUE(dialog.CBComputeAgeClassPlaces->isChecked());
    EXPECT_EQ(dialog.CBAgeClassForm->currentText(), QStringLiteral("nur das Kürzel"));

    // The click further down does not return while the table dialog is open, so the steps inside
    // it are queued beforehand and run from that dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *tableDialog = dialog.findChild<AgeClassTableDialog *>();
        ASSERT_NE(tableDialog, nullptr);
        EXPECT_TRUE(tableDialog->EdLines->toPlainText().startsWith(QStringLiteral("MU8;M;0;7\nWU8;W;0;7\n")));
        // A line that does not read keeps the dialog open with a message.
        tableDialog->EdLines->setPlainText(QStringLiteral("Alle;M;0"));
        tableDialog->accept();
        EXPECT_TRUE(tableDialog->isVisible());
        // With the last field left empty the class has no upper age, so both birth years fall into
        // it.
        tableDialog->EdLines->setPlainText(QStringLiteral("Alle M;M;0;\nAlle W;W;0;"));
        tableDialog->accept();
    });
    dialog.BBAgeClassTable->click();
    // One message from the line with three fields; the corrected table was accepted without
    // another.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Code;Geschlecht;von;bis")))
        << messages.texts()[0].toStdString();

    // Unticked to show that the computations are independent: class and place are still filled in,
    // AKPlatz stays empty.
    dialog.CBComputeAgeClassPlaces->setChecked(false);
    const ImportSummary summary = ResultsImport::Import(dialog.Options(), results);
    ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
    // The rowid order is the order of insertion, so Adler with 0:31:00 comes first with place 2
    // and Biber with 0:30:00 second with place 1.
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT AK, Platz, AKPlatz FROM RaceRecords ORDER BY rowid")),
              std::vector<QStringList>({{"Alle M", "2", ""}, {"Alle W", "1", ""}}));
    // These settings outlast the dialog. The check above for a table that begins with "MU8;M;0;7"
    // needs the unedited one on the next run.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QOM"), QStringLiteral("Lorbeerblatt"))
        .remove(QStringLiteral("Altersklassen"));
}

TEST_F(ImportDialogTest, AChangedMappingIsImportedAndRememberedForTheSameHeader)
{
    const QString file = writeFile(folder.path(), QStringLiteral("ergebnis.csv"), windowsExport(3));
    const QString results = lbtest::makeResultsFile(folder.path(), {});
    {
        // The inner block destroys this dialog before the next one is made, so what the second
        // dialog knows of the mapping cannot come from a live object.
        ImportDialog dialog;
        ASSERT_TRUE(dialog.Load(file));
        choose(dialog.MappingBox(4), ImportField::Verein);
        // Vorname chosen for the club column too: the first-name column gives it up.
        choose(dialog.MappingBox(4), ImportField::Vorname);
        EXPECT_EQ(fieldLabel(dialog, 3), QStringLiteral("(nicht importieren)"));
        // A field belongs to one column at a time. Column 4 gives Vorname back here, so column 3
        // can take it again without emptying another column.
        choose(dialog.MappingBox(4), ImportField::Verein);
        choose(dialog.MappingBox(3), ImportField::Vorname);
        dialog.EdWettkampf->setText(QStringLiteral("Herbstlauf"));
        dialog.EdDatum->setText(QStringLiteral("18.10.2026"));
        dialog.RBReplace->setChecked(true);

        const ImportOptions options = dialog.Options();
        EXPECT_TRUE(options.replace);
        EXPECT_EQ(options.encoding, ImportEncoding::Windows1252);
        EXPECT_EQ(options.delimiter, QLatin1Char(';'));
        // The options go straight to the import, not through the "Importieren" button, so the
        // question that comes before replacing in the main window does not arise and no answer is
        // queued.
        const ImportSummary summary = ResultsImport::Import(options, results);
        ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
        // Nothing was skipped, so the text ends after the count.
        EXPECT_EQ(summary.Text(), QStringLiteral("3 Teilnehmer importiert"));
    }
    const auto rows = querySqlite(results,
                                  QStringLiteral("SELECT AthleteID, Name, Verein, Wettkampf, Datum FROM RaceRecords "
                                                 "ORDER BY AthleteID"));
    // Stops the test on a wrong count, since the next line reads rows[0].
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList {"101", "Müller1", "TSV Grünwald", "Herbstlauf", "18.10.2026"}));

    // The next file with the same header (other rows, UTF-8 now) comes with that mapping.
    QByteArray next = windowsExport(2);
    // Turns the single byte for "ü" into its two UTF-8 bytes throughout. The header is plain ASCII
    // and has the same bytes in both encodings, so it still matches the remembered one.
    next.replace("\xfc", "\xc3\xbc");
    ImportDialog again;
    ASSERT_TRUE(again.Load(writeFile(folder.path(), QStringLiteral("zweiter.csv"), next)));
    EXPECT_EQ(again.CBEncoding->currentText(), QStringLiteral("UTF-8"));
    // The guess leaves "Mannschaftsname" out of the import, so Verein can only come from the
    // remembered mapping.
    EXPECT_EQ(fieldLabel(again, 4), QStringLiteral("Verein"));
    EXPECT_TRUE(again.Preview().mappingRemembered);
    EXPECT_TRUE(again.LbInfo->text().contains(QStringLiteral("letzten Import")));
}

TEST_F(ImportDialogTest, EncodingAndDelimiterChangedReadTheFileAgain)
{
    // Both delimiters occur in all three lines: the comma cuts them into four columns, the
    // semicolon into two.
    const QString file =
        writeFile(folder.path(), QStringLiteral("komma.txt"),
                  "Nr,Name,Verein;Abteilung,Zeit\n7,Brandt,LG;Lauf,0:40:00\n8,Krüger,TSV;Ski,0:41:00\n");
    ImportDialog dialog;
    ASSERT_TRUE(dialog.Load(file));
    EXPECT_EQ(dialog.CBDelimiter->currentText(), QStringLiteral("Komma ( , )"));
    EXPECT_EQ(dialog.Table->columnCount(), 4);

    // Split at the semicolon, the header holds neither name nor number: nothing to import.
    dialog.CBDelimiter->setCurrentIndex(dialog.CBDelimiter->findData(QStringLiteral(";")));
    EXPECT_EQ(dialog.Options().delimiter, QLatin1Char(';'));
    EXPECT_EQ(dialog.Table->columnCount(), 2);
    EXPECT_EQ(dialog.Table->horizontalHeaderItem(0)->text(), QStringLiteral("Nr,Name,Verein"));
    EXPECT_FALSE(dialog.BBImport->isEnabled());

    dialog.CBDelimiter->setCurrentIndex(dialog.CBDelimiter->findData(QStringLiteral(",")));
    EXPECT_EQ(dialog.Table->columnCount(), 4);
    EXPECT_EQ(dialog.Table->item(1, 1)->text(), QStringLiteral("Brandt"));
    EXPECT_EQ(fieldLabel(dialog, 1), QStringLiteral("Name"));
    EXPECT_TRUE(dialog.BBImport->isEnabled());

    // Read as Windows-1252, the UTF-8 umlaut shows as two characters; the mapping stays.
    choose(dialog.MappingBox(3), ImportField::None);
    dialog.CBEncoding->setCurrentIndex(dialog.CBEncoding->findData(int(ImportEncoding::Windows1252)));
    EXPECT_EQ(dialog.Table->item(2, 1)->text(), QStringLiteral("KrÃ¼ger"));
    // A fresh guess would not leave the time column out. That it is still out shows that the
    // choice made by hand survives a change of encoding.
    EXPECT_EQ(fieldLabel(dialog, 3), QStringLiteral("(nicht importieren)"));
    EXPECT_EQ(dialog.Options().encoding, ImportEncoding::Windows1252);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ImportDialogTest, WithoutNameAndNumberNothingCanBeImported)
{
    const QString file = writeFile(folder.path(), QStringLiteral("x.csv"), "Nr;Name;Zeit\n1;Brandt;0:40:00\n");
    ImportDialog dialog;
    ASSERT_TRUE(dialog.Load(file));
    // Qt reports a child widget as not visible while its window is hidden, so the checks on
    // LbError need the dialog shown.
    dialog.show();
    choose(dialog.MappingBox(0), ImportField::None);
    EXPECT_TRUE(dialog.BBImport->isEnabled());   // the name is still there
    // With the number already unmapped, this takes away the name as well, and the button goes off.
    choose(dialog.MappingBox(1), ImportField::Verein);
    EXPECT_FALSE(dialog.BBImport->isEnabled());
    EXPECT_TRUE(dialog.LbError->isVisible());
    choose(dialog.MappingBox(1), ImportField::Name);
    EXPECT_TRUE(dialog.BBImport->isEnabled());
    EXPECT_FALSE(dialog.LbError->isVisible());

    // A date that is none keeps the dialog open and says so.
    dialog.EdDatum->setText(QStringLiteral("31.02.2026"));
    // The date has the right form and a day no greater than 31, but February never has 31 days, so
    // a check of the pattern alone would let it pass.
    dialog.BBImport->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("„31.02.2026“ ist kein Datum der Form TT.MM.JJJJ."));
}

TEST_F(ImportDialogTest, AFileThatCannotBeReadIsSaidAndNoDialogComesUp)
{
    ImportDialog dialog;
    // Two different failures: a file that exists but is empty, then a path where there is no file.
    // Both give one message, in this order.
    EXPECT_FALSE(dialog.Load(writeFile(folder.path(), QStringLiteral("leer.csv"), "")));
    EXPECT_FALSE(dialog.Load(folder.path() + QStringLiteral("/fehlt.csv")));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("leer.csv")));
}

// --- The main window --------------------------------------------------------------------

TEST(ImportDialogMain, AFileDroppedOnTheMainWindowOpensTheDialogAndIsImported)
{
    lbtest::MessageRecorder messages;
    QTemporaryDir folder;
    // One row is there from the start, so adding and replacing end differently: two rows after the
    // first, one after the second.
    const QString results = lbtest::makeResultsFile(
        folder.path(), {{"R01", "A1", "Alt", "Anna", "", "5 km", "W20", "0:25:00", "1", "1", "", "", ""}});
    QByteArray csv = "Platz;Startnr;Name;Vorname;Zeit;Lauf\n1;7;Brandt;Jonas;0:36:12;10 km\n"
                     "DNF;8;Krüger;Anna;;10 km\n;9;;Otto;0:50:00;10 km\n";
    const QString file = writeFile(folder.path(), QStringLiteral("drop.csv"), csv);

    Program program;
    MainWindow &main = program.Window();
    main.show();
    ASSERT_TRUE(lbtest::waitFor([&] { return main.Started(); }));
    // The path has to be set before the results window opens, or the window would not show this
    // file's single row.
    program.Config().EdDBNames->setText(results);
    ASSERT_NE(lbtest::MainWidgets(main).ImportAction, nullptr);
    EXPECT_EQ(lbtest::MainWidgets(main).ImportAction->text(), QStringLiteral("Ergebnisse importieren ..."));
    lbtest::MainWidgets(main)
        .ResultsAction->trigger();   // the results window is open and shows the new rows afterwards
    ASSERT_EQ(main.Results()->Results().RecordCount(), 1);

    // Something else than a file is refused.
    QMimeData text;
    text.setText(QStringLiteral("Brandt"));
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Drops the file, waits for the dialog, lets configure set it up and clicks "Importieren".
    QString shownFile;
    int mappedColumns = 0;
    auto dropAndImport = [&](const std::function<void(ImportDialog &)> &configure) {
        // The events keep a plain pointer to the data and do not own it, so it has to outlive
        // them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent calls the handler directly and returns when it is done. The drop must
        // therefore not run the dialog itself: the timer that operates the dialog is started only
        // afterwards.
        QApplication::sendEvent(&main, &drop);
        // Taken ahead of the click, so that the wait below sees the message it causes, be it a
        // summary or a question.
        const int before = messages.count();
        bool done = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(
                lbtest::waitFor([] { return qobject_cast<ImportDialog *>(QApplication::activeModalWidget()); }));
            auto *dialog = qobject_cast<ImportDialog *>(QApplication::activeModalWidget());
            shownFile = dialog->LbFile->text();
            mappedColumns = dialog->Table->columnCount();
            configure(*dialog);
            dialog->BBImport->click();
            done = true;
        });
        // Runs the event loop in which the timer fires. If no dialog comes up, done stays false
        // and the wait fails after five seconds.
        EXPECT_TRUE(lbtest::waitFor([&] { return done && messages.count() > before; }, 5000));
    };
    // Reads the file itself, so the count does not depend on whether the results window has caught
    // up.
    auto storedRows = [&] {
        return querySqlite(results, QStringLiteral("SELECT COUNT(*) FROM RaceRecords")).front()[0].toInt();
    };

    dropAndImport([](ImportDialog &) {});
    EXPECT_TRUE(shownFile.endsWith(QStringLiteral("drop.csv")));
    EXPECT_EQ(mappedColumns, 6);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Information);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("1 Teilnehmer importiert, 2 übersprungen (Zeile 4: kein Name; 1 ohne Zeit)\nSpalten: ")))
        << messages.texts()[0].toStdString();
    // Added to the row that was there; the results window shows both.
    EXPECT_EQ(storedRows(), 2);
    // The window may reload after the summary has been shown, hence a wait and not a plain
    // comparison.
    EXPECT_TRUE(lbtest::waitFor([&] { return main.Results()->Results().RecordCount() == 2; }));

    // Replacing asks first; "Nein" leaves the results as they are, "Ja" replaces them.
    auto replacing = [](ImportDialog &dialog) { dialog.RBReplace->setChecked(true); };
    // The question is asked inside dropAndImport, so its answer has to be queued before the call.
    messages.queueAnswer(lb::MessageAnswer::No);
    dropAndImport(replacing);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.messages()[1].icon, lb::MessageIcon::Question);
    EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("Alle 2 Ergebnisse in ")))
        << messages.texts()[1].toStdString();
    // A summary that came late would turn up in this time; without the pause the count could be
    // checked too early.
    lbtest::processEventsFor(50);
    EXPECT_EQ(messages.count(), 2);   // no summary: nothing was imported
    EXPECT_EQ(storedRows(), 2);

    messages.queueAnswer(lb::MessageAnswer::Yes);
    dropAndImport(replacing);
    // dropAndImport returns at the first new message, which is the question. The summary is the
    // fourth message and may still be on its way.
    ASSERT_TRUE(lbtest::waitFor([&] { return messages.count() == 4; }));
    EXPECT_TRUE(messages.texts()[3].startsWith(
        QStringLiteral("1 Teilnehmer importiert, 2 übersprungen (Zeile 4: kein Name; 1 ohne Zeit)\nSpalten: ")))
        << messages.texts()[3].toStdString();
    // "Alt" from the start and the "Brandt" added earlier are both gone; the one row left comes
    // from this import.
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT Name FROM RaceRecords")),
              std::vector<QStringList> {{"Brandt"}});
    EXPECT_TRUE(lbtest::waitFor([&] { return main.Results()->Results().RecordCount() == 1; }));
}

}   // namespace
