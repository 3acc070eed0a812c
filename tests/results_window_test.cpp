// The results window "Ergebnisse" with real widgets on a real results file: the rows in the
// print run's order, the search field, corrections written at once (read back from the
// file), deleting after a question, waiting for a running command, the certificates of chosen
// rows (preview, printer, PDF files read back), and the main window's menu entry.

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "store/AbsDatabase.h"
#include "store/ResultsFilterModel.h"
#include "store/ResultsStore.h"
#include "store/ResultsTableModel.h"
#include "store/SqlRunner.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordedPages.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/WidgetInput.h"
#include "ui/ConfigurationDialog.h"
#include "ui/ReportPreview.h"
#include "ui/ResultsWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// Qt's own test library delivers key presses through this function, so the shortcut map
// sees them first, as with keys typed on a real keyboard.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false, ushort count = 1);

namespace {

// Ctrl+<key> typed into target; true when a shortcut took it.
bool typeControlKey(QWidget *target, int key)
{
    return qt_sendShortcutOverrideEvent(target, 0, key, Qt::ControlModifier, QString(QChar(key - Qt::Key_A + 1)));
}

using lbtest::querySqlite;
using lbtest::ResultRow;
using lbtest::runSqlite;

std::vector<ResultRow> fixtureRows()
{
    // Places "10" and "2" sort as numbers; two classes within one race; one race without rows
    // before the other in the file.
    return {
        {"R02", "B7", "Lehmann", "Marie", "LG Lindenhain", "5 km", "W20", "0:19:55", "1", "1", "Herbstlauf", "Linden",
         "18.10.2026"},
        {"R01", "A3", "Weißmüller", "Jürgen", "Laufgruppe Mühlbach", "10 km", "M50", "0:41:03", "10", "1", "Herbstlauf",
         "Linden", "18.10.2026"},
        {"R01", "A1", "Brandt", "Jonas", "LG Lindenhain", "10 km", "M35", "0:36:12", "1", "1", "Herbstlauf", "Linden",
         "18.10.2026"},
        {"R01", "A2", "Özdemir", "Selin", "TSV Grünwald", "10 km", "M35", "0:38:45", "2", "2", "Herbstlauf", "Linden",
         "18.10.2026"},
        {"R02", "B8", "Brandt", "Paul", "TSV Grünwald", "5 km", "M20", "0:28:02", "4", "2", "Herbstlauf", "Linden",
         "18.10.2026"},
    };
}

// Types text into a widget key by key, as a user would.
void typeText(QWidget *target, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class ResultsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = lbtest::makeResultsFile(folder.path(), fixtureRows());
        window = std::make_unique<ResultsWindow>(gate, [this] { return path; });
        window->Open();
        ASSERT_EQ(window->Results().RecordCount(), 5);
    }

    QTableView *table() const { return window->Table; }
    // The shown text of a cell of the table as it stands (after the search).
    QString cell(int row, int column) const { return table()->model()->index(row, column).data().toString(); }
    QStringList shownColumn(int column) const
    {
        QStringList values;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            values << cell(row, column);
        return values;
    }
    // Edits a cell through its editor and confirms with Return.
    void editCell(int row, int column, const QString &text)
    {
        const QModelIndex index = table()->model()->index(row, column);
        table()->setCurrentIndex(index);
        table()->edit(index);
        auto *editor = table()->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        typeText(editor, text);
        pressKey(editor, Qt::Key_Return);
        // The delegate commits and closes its editor from the event loop.
        QPointer<QLineEdit> closing(editor);
        ASSERT_TRUE(lbtest::waitFor([&] { return closing.isNull(); }));
    }
    QString storedName(const QString &athleteId) const
    {
        const auto rows =
            querySqlite(path, QStringLiteral("SELECT Name FROM RaceRecords WHERE AthleteID = '%1'").arg(athleteId));
        return rows.empty() ? QStringLiteral("<none>") : rows.front().value(0);
    }
    int storedCount() const
    {
        return querySqlite(path, QStringLiteral("SELECT COUNT(*) FROM RaceRecords")).front().value(0).toInt();
    }

    QTemporaryDir folder;
    QString path;
    CommandGate gate;
    lbtest::MessageRecorder messages;
    std::unique_ptr<ResultsWindow> window;
};

TEST_F(ResultsWindowTest, ShowsTheRowsInThePrintRunsOrderUnderTheGermanHeadings)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ergebnisse"));
    QStringList headings;
    for (int c = 0; c < table()->model()->columnCount(); ++c)
        headings << table()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings,
              (QStringList {"Lauf", "Platz", "AK", "AK-Platz", "Startnr.", "Name", "Vorname", "Verein", "Leistung"}));
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), (QStringList {"A1", "A2", "A3", "B8", "B7"}));
    EXPECT_EQ(window->LbCount->text(), QStringLiteral("5 Teilnehmer"));

    // The print run visits the rows in the same order (its opening adds columns: a copy).
    const QString copy = folder.filePath(QStringLiteral("Copy.abs"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ABSDatabase database(QStringLiteral("Namen"));
    ABSQuery query(database);
    ASSERT_TRUE(RaceRecords::OpenForOutput(database, query, copy));
    QStringList printed;
    for (; !query.Eof(); query.Next())
        printed << query.FieldByName(QStringLiteral("AthleteID")).AsString();
    EXPECT_EQ(printed, shownColumn(ResultsTable::AthleteID));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsWindowTest, SearchFiltersByNameStartNumberOrClubAsOneTypes)
{
    struct Case
    {
        const char *typed;
        QStringList athletes;
    };
    const Case cases[] = {
        {"brandt", {"A1", "B8"}},               // name, without regard to case
        {"brandt pa", {"B8"}},                  // every word must match: name and first name
        {"b7", {"B7"}},                         // start number
        {"grünwald", {"A2", "B8"}},             // club
        {"ÖZDEMIR", {"A2"}},                    // umlaut in capitals
        {"M35", {}},                            // the class is not searched
        {"", {"A1", "A2", "A3", "B8", "B7"}},   // cleared: all rows in print order
    };
    for (const Case &c : cases) {
        window->EdSearch->clear();
        typeText(window->EdSearch, QString::fromUtf8(c.typed));
        EXPECT_EQ(shownColumn(ResultsTable::AthleteID), c.athletes) << c.typed;
    }
    typeText(window->EdSearch, QStringLiteral("brandt"));
    EXPECT_EQ(window->LbCount->text(), QStringLiteral("2 von 5 Teilnehmern"));
}

TEST_F(ResultsWindowTest, SearchFoldsUmlautsAndTheirSpellingAndSharpS)
{
    runSqlite(path,
              QStringLiteral("UPDATE RaceRecords SET Name = 'Schäfer' WHERE AthleteID = 'A1';"
                             "UPDATE RaceRecords SET Name = 'Krueger' WHERE AthleteID = 'B8';"
                             "UPDATE RaceRecords SET Name = 'Strauß' WHERE AthleteID = 'B7';"));
    window->Refresh();
    const struct
    {
        const char *typed;
        QStringList athletes;
    } cases[] = {
        {"schafer", {"A1"}}, {"schaefer", {"A1"}}, {"SCHÄFER", {"A1"}},     {"kruger", {"B8"}},   {"krüger", {"B8"}},
        {"strauss", {"B7"}}, {"strauß", {"B7"}},   {"weissmuller", {"A3"}}, {"muhlbach", {"A3"}}, {"ozdemir", {"A2"}},
    };
    for (const auto &c : cases) {
        window->EdSearch->clear();
        typeText(window->EdSearch, QString::fromUtf8(c.typed));
        EXPECT_EQ(shownColumn(ResultsTable::AthleteID), c.athletes) << c.typed;
    }
}

TEST_F(ResultsWindowTest, AHeadingSortsItsColumnAndDruckreihenfolgeReturns)
{
    const QStringList printOrder {"A1", "A2", "A3", "B8", "B7"};
    EXPECT_FALSE(window->ActPrintOrder->isEnabled());
    QHeaderView *header = table()->horizontalHeader();
    // A click on "Platz": numbers as numbers (2 before 10), equal places in print order.
    lbtest::clickLeftButton(header->viewport(), QPointF(header->sectionViewportPosition(ResultsTable::Platz) + 5, 5));
    EXPECT_EQ(shownColumn(ResultsTable::Platz), (QStringList {"1", "1", "2", "4", "10"}));
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), (QStringList {"A1", "B7", "A2", "B8", "A3"}));
    table()->sortByColumn(ResultsTable::Name, Qt::AscendingOrder);
    EXPECT_EQ(shownColumn(ResultsTable::Name), (QStringList {"Brandt", "Brandt", "Lehmann", "Özdemir", "Weißmüller"}));
    // An edit keeps the sort; the chosen rows stay chosen.
    window->SelectRowIds({window->Results().RowId(4)});
    ASSERT_TRUE(window->ActPrintOrder->isEnabled());
    window->ActPrintOrder->trigger();
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), printOrder);
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    EXPECT_EQ(window->SelectedRows(), std::vector<int> {4});
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsWindowTest, StatusBarCountsTheChosenRowsAndColumnsFitTheirContents)
{
    window->SelectRowIds({window->Results().RowId(0), window->Results().RowId(3)});
    EXPECT_EQ(window->LbCount->text(), QStringLiteral("5 Teilnehmer, 2 ausgewählt"));
    typeText(window->EdSearch, QStringLiteral("brandt"));
    window->SelectRowIds({window->Results().RowId(0)});
    EXPECT_EQ(window->LbCount->text(), QStringLiteral("2 von 5 Teilnehmern, 1 ausgewählt"));

    // A long race name is shown whole.
    window->EdSearch->clear();
    runSqlite(path,
              QStringLiteral("UPDATE RaceRecords SET Lauf = 'Halbmarathon der Landesmeisterschaften "
                             "Senioren' WHERE AthleteID = 'A3';"));
    window->Refresh();
    const int wanted =
        table()->fontMetrics().horizontalAdvance(QStringLiteral("Halbmarathon der Landesmeisterschaften Senioren"));
    EXPECT_GE(table()->horizontalHeader()->sectionSize(ResultsTable::Lauf), wanted);
}

TEST_F(ResultsWindowTest, AForgottenFinisherIsAddedToAnExistingRaceWithItsRaceId)
{
    // The race is chosen in the dialog from the table's races.
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered = dialog->comboBoxItems();
        dialog->setTextValue(QStringLiteral("5 km"));
        dialog->accept();
    });
    window->ActAddRow->trigger();
    EXPECT_EQ(offered, (QStringList {"10 km", "5 km"}));
    ASSERT_EQ(storedCount(), 6);
    const auto added = querySqlite(path,
                                   QStringLiteral("SELECT RaceID, Lauf, Wettkampf, Datum, coalesce(Name, ''), "
                                                  "coalesce(Platz, '') FROM RaceRecords ORDER BY rowid DESC "
                                                  "LIMIT 1"));
    EXPECT_EQ(added.front(), (QStringList {"R02", "5 km", "Herbstlauf", "18.10.2026", "", ""}));
    // The new row is current, its name open for typing.
    auto *editor = table()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    typeText(editor, QStringLiteral("Vergessen"));
    pressKey(editor, Qt::Key_Return);
    QPointer<QLineEdit> closing(editor);
    ASSERT_TRUE(lbtest::waitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(querySqlite(path, QStringLiteral("SELECT Name FROM RaceRecords WHERE Name = 'Vergessen'")).size(), 1u);

    // Undone step by step: the name, then the row.
    window->ActUndo->trigger();
    EXPECT_TRUE(querySqlite(path, QStringLiteral("SELECT Name FROM RaceRecords WHERE Name = 'Vergessen'")).empty());
    window->ActUndo->trigger();
    EXPECT_EQ(storedCount(), 5);
    EXPECT_FALSE(window->ActUndo->isEnabled());
    // And redone: the row comes back and takes its name again.
    window->ActRedo->trigger();
    window->ActRedo->trigger();
    EXPECT_EQ(storedCount(), 6);
    EXPECT_EQ(querySqlite(path, QStringLiteral("SELECT Lauf FROM RaceRecords WHERE Name = 'Vergessen'")).size(), 1u);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

TEST_F(ResultsWindowTest, UndoAndRedoWriteEachStepAndARowChangedMeanwhileIsRefused)
{
    editCell(0, ResultsTable::Name, QStringLiteral("Brand"));
    editCell(0, ResultsTable::Vorname, QStringLiteral("Jona"));
    ASSERT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brand"));

    // Ctrl+Z and Ctrl+Y from the table, one step each, each read back from the file.
    table()->setFocus();
    window->activateWindow();
    ASSERT_TRUE(lbtest::waitFor([&] { return QApplication::activeWindow() == window.get(); }));
    EXPECT_TRUE(typeControlKey(table(), Qt::Key_Z));
    EXPECT_EQ(querySqlite(path, QStringLiteral("SELECT Vorname FROM RaceRecords WHERE AthleteID = 'A1'")).front()[0],
              QStringLiteral("Jonas"));
    EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brand"));
    EXPECT_TRUE(typeControlKey(table(), Qt::Key_Z));
    EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brandt"));
    EXPECT_TRUE(typeControlKey(table(), Qt::Key_Y));
    EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brand"));
    EXPECT_EQ(cell(0, ResultsTable::Name), QStringLiteral("Brand"));

    // The timing software changed the row meanwhile: the undo writes nothing and says so.
    runSqlite(path, QStringLiteral("UPDATE RaceRecords SET Name = 'Brandt-Meier' WHERE AthleteID = 'A1';"));
    window->ActUndo->trigger();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Warning);
    EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brandt-Meier"));
    ASSERT_TRUE(lbtest::waitFor([&] { return cell(0, ResultsTable::Name) == QStringLiteral("Brandt-Meier"); }));
}

TEST_F(ResultsWindowTest, ACorrectedCellIsWrittenAtOnceAndNothingElseChanges)
{
    const auto before = querySqlite(path, QStringLiteral("SELECT rowid, * FROM RaceRecords ORDER BY rowid"));
    // Row 1 in print order is Özdemir (A2); a name with a quote and a backslash is stored as typed.
    editCell(1, ResultsTable::Name, QStringLiteral("  Özdemir-\"Kaya\"\\  "));
    EXPECT_EQ(storedName(QStringLiteral("A2")), QStringLiteral("Özdemir-\"Kaya\"\\"));
    EXPECT_EQ(cell(1, ResultsTable::Name), QStringLiteral("Özdemir-\"Kaya\"\\"));

    auto after = querySqlite(path, QStringLiteral("SELECT rowid, * FROM RaceRecords ORDER BY rowid"));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i][0] == before[3][0])   // the row of A2 (the fourth in the file)
            after[i][3] = before[i][3];
        EXPECT_EQ(after[i], before[i]) << i;
    }
    // The search sees the corrected name at once.
    typeText(window->EdSearch, QStringLiteral("kaya"));
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), QStringList {"A2"});
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsWindowTest, ANewPlaceMovesTheRowToItsPrintPlaceAndKeepsItCurrent)
{
    // A3 (M50, place 10) gets place 0: still after class M35, so it stays.
    editCell(2, ResultsTable::Platz, QStringLiteral("0"));
    EXPECT_EQ(querySqlite(path, QStringLiteral("SELECT Platz FROM RaceRecords WHERE AthleteID = 'A3'")).front()[0],
              QStringLiteral("0"));
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), (QStringList {"A1", "A2", "A3", "B8", "B7"}));
    // Class M30 puts it before M35: it moves to the front and stays the current row.
    editCell(2, ResultsTable::AK, QStringLiteral("M30"));
    const QStringList moved {"A3", "A1", "A2", "B8", "B7"};
    ASSERT_TRUE(lbtest::waitFor([&] { return shownColumn(ResultsTable::AthleteID) == moved; }))
        << shownColumn(ResultsTable::AthleteID).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(window->Results().RowId(table()->currentIndex().row()),
              querySqlite(path, QStringLiteral("SELECT rowid FROM RaceRecords WHERE AthleteID = 'A3'"))
                  .front()[0]
                  .toLongLong());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsWindowTest, DeletingAsksFirstAndBothAnswersAreKept)
{
    table()->setFocus();
    window->SelectRowIds({window->Results().RowId(0)});   // Brandt, Jonas
    messages.queueAnswer(lb::MessageAnswer::No);
    window->ActDelete->trigger();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Question);
    EXPECT_EQ(messages.messages()[0].buttons, lb::MessageButtons::YesNo);
    EXPECT_EQ(
        messages.texts()[0],
        QStringLiteral("Soll die Zeile „Brandt, Jonas (Startnr. A1, 10 km)“ aus den Ergebnissen gelöscht werden?"));
    EXPECT_EQ(storedCount(), 5);
    EXPECT_EQ(window->Results().RecordCount(), 5);

    // Two rows chosen: one question for both; "Ja" deletes them from the file in one go.
    window->SelectRowIds({window->Results().RowId(3), window->Results().RowId(0)});
    EXPECT_EQ(window->SelectedRowIds(), (QList<qint64> {window->Results().RowId(0), window->Results().RowId(3)}));
    messages.queueAnswer(lb::MessageAnswer::Yes);
    window->DeleteSelectedRows();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.texts()[1],
              QStringLiteral("Sollen die 2 gewählten Zeilen aus den Ergebnissen gelöscht werden?"));
    EXPECT_EQ(storedCount(), 3);
    EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("<none>"));
    EXPECT_EQ(storedName(QStringLiteral("B8")), QStringLiteral("<none>"));
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), (QStringList {"A2", "A3", "B7"}));
    EXPECT_EQ(window->LbCount->text(), QStringLiteral("3 Teilnehmer"));
}

TEST_F(ResultsWindowTest, ChangesWaitForARunningCommandAndAreWrittenAfterIt)
{
    {
        CommandGate::Hold running(gate);
        editCell(0, ResultsTable::Name, QStringLiteral("Brand"));
        editCell(0, ResultsTable::Name, QStringLiteral("Brandl"));   // changed twice while waiting
        window->SelectRowIds({window->Results().RowId(4)});
        window->DeleteSelectedRows();
        // Nothing is written yet; the window shows the new value and says that it waits.
        EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brandt"));
        EXPECT_EQ(storedCount(), 5);
        EXPECT_EQ(cell(0, ResultsTable::Name), QStringLiteral("Brandl"));
        EXPECT_FALSE(window->findChild<QLabel *>(QStringLiteral("LbWaiting"))->text().isEmpty());
    }
    ASSERT_TRUE(lbtest::waitFor([this] { return storedCount() == 4; }));
    EXPECT_EQ(storedName(QStringLiteral("A1")), QStringLiteral("Brandl"));
    EXPECT_EQ(storedName(QStringLiteral("B7")), QStringLiteral("<none>"));
    EXPECT_EQ(cell(0, ResultsTable::Name), QStringLiteral("Brandl"));
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("LbWaiting"))->text().isEmpty());
    EXPECT_EQ(messages.count(), 1);   // the delete question only
}

TEST_F(ResultsWindowTest, ARowReplacedMeanwhileIsNotOverwritten)
{
    // The timing software replaced the table after the window read it: the same rowids now
    // belong to other athletes.
    runSqlite(path, QStringLiteral("DELETE FROM RaceRecords;"));
    const QString rows =
        QStringLiteral("('R09','Z%1','Neu%1','X','','Staffel','M','1:00:00','%1','1','H','O','01.01.2027')");
    for (int i = 1; i <= 5; ++i)
        runSqlite(path,
                  QStringLiteral("INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, AK, "
                                 "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES %1;")
                      .arg(rows.arg(i)));
    editCell(0, ResultsTable::Name, QStringLiteral("Brandl"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Warning);
    EXPECT_EQ(querySqlite(path, QStringLiteral("SELECT COUNT(*) FROM RaceRecords WHERE Name LIKE 'Neu%'")).front()[0],
              QStringLiteral("5"));
    // The window shows what the file holds now.
    const QStringList replaced {"Z1", "Z2", "Z3", "Z4", "Z5"};
    ASSERT_TRUE(lbtest::waitFor([&] { return shownColumn(ResultsTable::AthleteID) == replaced; }));

    // Deleting a row that changed meanwhile deletes nothing, not even the unchanged ones.
    window->SelectRowIds({window->Results().RowId(0), window->Results().RowId(1)});
    runSqlite(path, QStringLiteral("UPDATE RaceRecords SET Verein = 'Neu' WHERE AthleteID = 'Z2';"));
    messages.queueAnswer(lb::MessageAnswer::Yes);
    window->DeleteSelectedRows();
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.messages()[2].icon, lb::MessageIcon::Warning);
    EXPECT_EQ(storedCount(), 5);
    ASSERT_TRUE(lbtest::waitFor([&] { return cell(1, ResultsTable::Verein) == QStringLiteral("Neu"); }));
}

TEST_F(ResultsWindowTest, ComingBackAfterAnotherProgramChangedTheFileReadsItAgain)
{
    auto activate = [this] {
        QEvent activation(QEvent::WindowActivate);
        QApplication::sendEvent(window.get(), &activation);
    };
    // The window's own correction is no reason to read again.
    editCell(0, ResultsTable::Name, QStringLiteral("Brandl"));
    window->SelectRowIds({window->Results().RowId(2)});
    activate();
    EXPECT_EQ(cell(0, ResultsTable::Name), QStringLiteral("Brandl"));
    EXPECT_EQ(window->SelectedRowIds(), QList<qint64> {window->Results().RowId(2)});

    // The timing software adds a row: read again on coming back, the chosen row stays chosen.
    const qint64 chosen = window->Results().RowId(2);
    runSqlite(path,
              QStringLiteral("INSERT INTO RaceRecords (AthleteID, Name, Lauf, AK, Platz) VALUES "
                             "('A0', 'Erster', '10 km', 'M20', '1');"));
    activate();
    EXPECT_EQ(shownColumn(ResultsTable::AthleteID), (QStringList {"A0", "A1", "A2", "A3", "B8", "B7"}));
    EXPECT_EQ(window->SelectedRowIds(), QList<qint64> {chosen});
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsWindowTest, AFileThatCannotBeReadIsSaidAndShowsNoRows)
{
    const QString notADatabase = folder.filePath(QStringLiteral("Notiz.abs"));
    {
        QFile file(notADatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Nur eine Notiz, keine Datenbank.\n");
    }
    const QString otherTable = folder.filePath(QStringLiteral("Andere.abs"));
    runSqlite(otherTable, QStringLiteral("CREATE TABLE Template (BackgroundFile TEXT);"));
    struct Case
    {
        QString path;
        QString says;
    };
    const Case cases[] = {
        {folder.filePath(QStringLiteral("fehlt.abs")),
         QStringLiteral("Die Ergebnisdatei „%1“ gibt es nicht.").arg(folder.filePath(QStringLiteral("fehlt.abs")))},
        {QString(), QStringLiteral("In der Konfiguration ist keine Ergebnisdatei eingetragen.")},
        {notADatabase, QStringLiteral("Die Datei ist keine Datenbank")},
        {otherTable, QStringLiteral("In der Datei fehlt die Tabelle „RaceRecords“")},
    };
    for (const Case &c : cases) {
        messages.clear();
        window->Refresh();   // the rows of the good file first
        ASSERT_EQ(table()->model()->rowCount(), 5);
        const QString good = path;
        path = c.path;
        window->Refresh();
        path = good;
        ASSERT_EQ(messages.count(), 1) << c.path.toStdString();
        EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
        EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Die Ergebnisse können nicht gelesen werden:\n")));
        EXPECT_TRUE(messages.texts()[0].contains(c.says)) << messages.texts()[0].toStdString();
        EXPECT_EQ(table()->model()->rowCount(), 0);
        EXPECT_EQ(window->LbCount->text(), QStringLiteral("0 Teilnehmer"));
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("fehlt.abs"))));
    const auto left = querySqlite(otherTable, QStringLiteral("SELECT name FROM sqlite_master"));
    EXPECT_EQ(left.size(), 1u);   // nothing was added to a file that is no results file
}

// --- Certificates of chosen rows ----------------------------------------------------------

// Answers the next file dialog as a user would: the path typed into its name field and
// confirmed; an empty path cancels. Notes the dialog's title.
void answerFileDialog(const QString &path, QString &title)
{
    QTimer::singleShot(0, [path, &title] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (path.isEmpty() || !nameField) {
            EXPECT_NE(nameField, nullptr);
            dialog->reject();
            return;
        }
        nameField->setText(path);
        static_cast<QDialog *>(dialog)->accept();   // QFileDialog::accept: checks the choice as its button does
    });
}

class ResultsWindowCertificates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        core.ProgramDir = lbtest::programDir();
        host.templatePath = lbtest::makeTemplateFile(folder.path());
        host.resultsPath = lbtest::makeResultsFile(folder.path(), fixtureRows());
        core.Reports.SetOutputDevices(&devices);
        window = std::make_unique<ResultsWindow>(gate, [this] { return host.resultsPath; });
        window->SetOutputCommands(&commands);
        window->Open();
        ASSERT_EQ(window->Results().RecordCount(), 5);
    }

    // Clicks a row of the table as it stands, with Shift or Ctrl held as given.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect cell = window->Table->visualRect(window->Table->model()->index(row, ResultsTable::Name));
        lbtest::clickLeftButton(window->Table->viewport(), QPointF(cell.center()), modifiers);
    }
    QStringList chosenAthletes() const
    {
        QStringList athletes;
        for (int row : window->SelectedRows())
            athletes << window->Results().Value(row, ResultsTable::AthleteID);
        return athletes;
    }
    QString currentAthlete() const
    {
        const QModelIndex current = window->Filter().mapToSource(window->Table->currentIndex());
        return window->Results().Value(current.row(), ResultsTable::AthleteID);
    }
    static QStringList pageAthletes(const ReportDocument &document)
    {
        QStringList athletes;
        for (const RecordedPage &page : document.pages)
            athletes << page.subject.athleteId;
        return athletes;
    }

    QTemporaryDir folder;
    lbtest::MessageRecorder messages;
    lbtest::FakeOutputHost host;
    lbtest::RecordingDevices devices;
    DataCore core;
    CommandGate gate;
    OutputCommands commands {core, host, gate};
    std::unique_ptr<ResultsWindow> window;
};

TEST_F(ResultsWindowCertificates, ChosenRowsGetExactlyTheirPagesOfTheWholeTableRun)
{
    for (QAction *action : {window->ActSelectRace, window->ActPreview, window->ActPrint, window->ActSavePdf})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    commands.RunCommand(OutputKind::Print);
    ASSERT_EQ(devices.previews.size(), 1u);
    const ReportDocument whole = devices.previews.front();
    devices.previews.clear();
    // The window reads the file again (the run added its columns) once the run is over.
    ASSERT_TRUE(lbtest::waitFor([this] { return !gate.WouldDefer(); }));
    const QStringList wholeAthletes = pageAthletes(whole);
    ASSERT_EQ(wholeAthletes, (QStringList {"A1", "A2", "A3", "B8", "B7"}));

    // A2, Shift up to B8, Ctrl takes A2 off again and adds B7.
    clickRow(1);
    clickRow(3, Qt::ShiftModifier);
    EXPECT_EQ(chosenAthletes(), (QStringList {"A2", "A3", "B8"}));
    clickRow(1, Qt::ControlModifier);
    clickRow(4, Qt::ControlModifier);
    ASSERT_EQ(chosenAthletes(), (QStringList {"A3", "B8", "B7"}));
    for (QAction *action : {window->ActSelectRace, window->ActPreview, window->ActPrint, window->ActSavePdf})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();

    struct Case
    {
        QAction *action;
        std::vector<ReportDocument> *output;
    };
    for (const Case &c : {Case {window->ActPreview, &devices.previews}, Case {window->ActPrint, &devices.prints}}) {
        SCOPED_TRACE(c.action->text().toStdString());
        c.action->trigger();
        ASSERT_EQ(c.output->size(), 1u) << messages.texts().join(QLatin1Char('|')).toStdString();
        const ReportDocument &chosen = c.output->back();
        ASSERT_EQ(pageAthletes(chosen), (QStringList {"A3", "B8", "B7"}));
        for (size_t i = 0; i < chosen.pages.size(); ++i) {
            const int inWhole = wholeAthletes.indexOf(chosen.pages[i].subject.athleteId);
            EXPECT_TRUE(lbtest::samePage(chosen.pages[i], whole.pages[size_t(inWhole)]))
                << lbtest::textOf(chosen.pages[i], QStringLiteral("DSp0")).toStdString();
        }
    }
    EXPECT_EQ(devices.previews.size() + devices.prints.size(), 2u);   // each went to its own device only
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();

    // A chosen row that another program deleted meanwhile: said in a box, nothing is shown.
    runSqlite(host.resultsPath, QStringLiteral("DELETE FROM RaceRecords WHERE AthleteID = 'B7';"));
    window->ActPreview->trigger();
    EXPECT_EQ(messages.texts(), QStringList {"Eine der gewählten Zeilen ist nicht mehr in den Ergebnissen."});
    EXPECT_EQ(devices.previews.size(), 1u);
    EXPECT_FALSE(gate.Busy());

    // The timing software replaced the table meanwhile and A3's rowid went to another athlete:
    // that athlete is not taken for the one chosen.
    messages.clear();
    runSqlite(host.resultsPath,
              QStringLiteral("UPDATE RaceRecords SET AthleteID = 'C9', Name = 'Neumann', Vorname = 'Nina' "
                             "WHERE AthleteID = 'A3';"));
    clickRow(2);
    ASSERT_EQ(chosenAthletes(), QStringList {"A3"});
    window->ActPreview->trigger();
    EXPECT_EQ(messages.texts(), QStringList {"Eine der gewählten Zeilen ist nicht mehr in den Ergebnissen."});
    EXPECT_EQ(devices.previews.size(), 1u);
}

TEST_F(ResultsWindowCertificates, AllOfThisRaceChoosesExactlyTheRowsOfTheCurrentRowsRace)
{
    // Found by a search, Paul Brandt's race is chosen whole: the search makes way for it.
    typeText(window->EdSearch, QStringLiteral("brandt"));
    ASSERT_EQ(window->Table->model()->rowCount(), 2);
    clickRow(1);
    ASSERT_EQ(currentAthlete(), QStringLiteral("B8"));
    window->ActSelectRace->trigger();
    EXPECT_TRUE(window->EdSearch->text().isEmpty());
    EXPECT_EQ(chosenAthletes(), (QStringList {"B8", "B7"}));
    EXPECT_EQ(currentAthlete(), QStringLiteral("B8"));

    // A row of the other race, written in other letters: that race alone.
    runSqlite(host.resultsPath, QStringLiteral("UPDATE RaceRecords SET Lauf = ' 10 KM' WHERE AthleteID = 'A3';"));
    window->Refresh();
    clickRow(0);
    window->ActSelectRace->trigger();
    EXPECT_EQ(chosenAthletes().size(), 3);
    EXPECT_TRUE(chosenAthletes().contains(QStringLiteral("A3")));
    EXPECT_FALSE(chosenAthletes().contains(QStringLiteral("B8")));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsWindowCertificates, SavedAsOnePdfOrOneFilePerAthleteWithTheWebExportsNames)
{
    window->SelectRowIds({window->Results().RowId(0), window->Results().RowId(4)});   // Jonas (A1), Marie (B7)
    const auto firstNames = [](const lbtest::PdfPageWords &words) {
        QStringList found;
        for (const lbtest::PdfWord &word : words)
            if (word.text == QLatin1String("Jonas") || word.text == QLatin1String("Marie"))
                found << word.text;
        return found.join(QLatin1Char(','));
    };
    QString title;

    const QString pdf = folder.filePath(QStringLiteral("Auswahl.pdf"));
    answerFileDialog(pdf, title);
    window->ActSavePdfOne->trigger();
    EXPECT_EQ(title, QStringLiteral("Urkunden als PDF speichern"));
    const auto pages = lbtest::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(firstNames(pages[0]), QStringLiteral("Jonas"));
    EXPECT_EQ(firstNames(pages[1]), QStringLiteral("Marie"));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("2 Urkunden gespeichert in „%1“.").arg(QDir::toNativeSeparators(pdf)));

    const QString each = folder.filePath(QStringLiteral("Einzeln"));
    ASSERT_TRUE(QDir().mkpath(each));   // a folder the user made in the dialog
    answerFileDialog(each, title);
    window->ActSavePdfEach->trigger();
    EXPECT_EQ(title, QStringLiteral("Ordner für die PDF-Urkunden wählen"));
    EXPECT_EQ(QDir(each).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList {"R01A1.pdf", "R02B7.pdf"}));
    for (const char *file : {"R01A1.pdf", "R02B7.pdf"}) {
        const auto filePages = lbtest::pdfWords(QDir(each).filePath(QString::fromLatin1(file)));
        ASSERT_EQ(filePages.size(), 1u) << file;
        EXPECT_EQ(firstNames(filePages[0]), QString::fromLatin1(file).contains("A1") ? "Jonas" : "Marie");
    }
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("2 PDF-Dateien gespeichert im Ordner „%1“.").arg(QDir::toNativeSeparators(each)));

    // "Abbrechen" in the dialog writes nothing.
    answerFileDialog(QString(), title);
    window->ActSavePdfOne->trigger();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList {"Auswahl.pdf"});
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

TEST_F(ResultsWindowCertificates, TheArchiveTickWritesBothPdfKindsAsPdfA)
{
    ASSERT_TRUE(window->ActPdfA->isCheckable());
    EXPECT_FALSE(window->ActPdfA->isChecked());
    EXPECT_EQ(window->ActPdfA->text(), QStringLiteral("PDF/A (Archiv)"));
    window->SelectRowIds({window->Results().RowId(0)});
    const auto isPdfA = [](const QString &file) {
        QFile pdf(file);
        return pdf.open(QIODevice::ReadOnly) && pdf.readAll().contains("<pdfaid:part>1</pdfaid:part>");
    };
    QString title;
    const QString plain = folder.filePath(QStringLiteral("Einfach.pdf"));
    answerFileDialog(plain, title);
    window->ActSavePdfOne->trigger();
    EXPECT_FALSE(isPdfA(plain));

    window->ActPdfA->setChecked(true);
    const QString archive = folder.filePath(QStringLiteral("Archiv.pdf"));
    answerFileDialog(archive, title);
    window->ActSavePdfOne->trigger();
    EXPECT_TRUE(isPdfA(archive));
    const QString each = folder.filePath(QStringLiteral("Archiv"));
    ASSERT_TRUE(QDir().mkpath(each));
    answerFileDialog(each, title);
    window->ActSavePdfEach->trigger();
    EXPECT_TRUE(isPdfA(QDir(each).filePath(QStringLiteral("R01A1.pdf"))));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

// --- The main window --------------------------------------------------------------------

TEST(ResultsWindowMain, CtrlEOpensTheConfiguredResultsFile)
{
    lbtest::MessageRecorder messages;
    QTemporaryDir folder;
    const QString path = lbtest::makeResultsFile(folder.path(), fixtureRows());
    Program program;
    program.Window().show();
    ASSERT_TRUE(lbtest::waitFor([&] { return program.Window().Started(); }));
    program.Config().EdDBNames->setText(path);

    MainWindow &main = program.Window();
    ASSERT_NE(lbtest::MainWidgets(main).ResultsAction, nullptr);
    EXPECT_EQ(lbtest::MainWidgets(main).ResultsAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    lbtest::MainWidgets(main).ResultsAction->trigger();
    ResultsWindow *results = main.Results();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(results->Results().RecordCount(), 5);
    EXPECT_EQ(results->Results().Path(), path);

    // Chosen rows reach the data module's print run.
    program.Config().EdDBTemplate->setText(lbtest::makeTemplateFile(folder.path()));
    program.Module().ProgramDir = lbtest::programDir();
    QStringList shown;
    QString firstAthlete;
    ReportPreview::shownHook = [&shown, &firstAthlete](QDialog &preview) {
        const auto &report = static_cast<ReportPreview &>(preview);
        shown << QString::number(report.PageCount());
        firstAthlete = report.Document().pages.at(0).subject.athleteId;
        preview.accept();
    };
    results->SelectRowIds({results->Results().RowId(4)});
    results->ActPreview->trigger();
    ReportPreview::shownHook = nullptr;
    EXPECT_EQ(shown, QStringList {"1"});
    EXPECT_EQ(firstAthlete, QStringLiteral("B7"));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    results->close();
}

}   // namespace
