// Times the results window on a results file of 50,000 rows (or the sizes given) and prints
// the figures: opening (reading the file in print order and showing the table), filtering
// as each letter of a search is typed, clearing the search, and one corrected cell.
//   ./bench_results_window [rows...]

#include "bench/BenchSupport.h"
#include "certificate/CommandGate.h"
#include "store/ResultsFilterModel.h"
#include "store/ResultsTable.h"
#include "store/ResultsTableModel.h"
#include "ui/ResultsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The product is formed in 64 bits, because from i = 271,182 on it no longer fits an int. With
// 50,000 rows, i = 1 gives k = 7919: race R4, class W50, time 0:59:29, place 1584, class place
// 264.
QStringList rowValues(int i, int rows)
{
    // Rows arrive in an order unlike print order, as from a timing system.
    const int k = int((qint64(i) * 7919) % rows);
    const char *aks[] = {"M20", "M35", "M50", "W20", "W35", "W50"};
    return {QStringLiteral("R%1").arg(k % 5),
            QStringLiteral("A%1").arg(k),
            QStringLiteral("Nachname%1").arg(k),
            QStringLiteral("Vorname%1").arg(k % 300),
            QStringLiteral("Verein %1").arg(k % 120),
            QStringLiteral("Lauf %1").arg(k % 5),
            QString::fromLatin1(aks[k % 6]),
            QStringLiteral("0:%1:%2").arg(20 + k % 40).arg(10 + k % 50),
            QString::number(k / 5 + 1),
            QString::number(k / 30 + 1),
            QStringLiteral("Lindenhainer Herbstlauf 2026"),
            QStringLiteral("Lindenhain"),
            QStringLiteral("18.10.2026")};
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes << 50000;

    for (int rows : sizes) {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Results.abs"));
        const char *schema = "CREATE TABLE RaceRecords (RaceID VARCHAR(20), AthleteID VARCHAR(20), Name VARCHAR(60), "
                             "Vorname VARCHAR(60), Verein VARCHAR(80), Lauf VARCHAR(60), AK VARCHAR(10), "
                             "Leistung VARCHAR(20), Platz VARCHAR(10), AKPlatz VARCHAR(10), Wettkampf VARCHAR(80), "
                             "Ort VARCHAR(60), Datum VARCHAR(10), TagDD VARCHAR(2), JahrYY VARCHAR(2));";
        if (!bench::writeRaceRecords(file, schema, rows, [rows](int i) { return rowValues(i, rows); })) {
            QTextStream(stderr) << "cannot write " << file << "\n";
            return 1;
        }
        out << rows << " rows\n";

        QElapsedTimer timer;
        timer.start();
        const std::size_t read = ResultsTable::Read(file).records.size();
        out << QStringLiteral("  read in print order:    %1 ms (%2 rows)\n").arg(ms(timer), 0, 'f', 1).arg(read);

        CommandGate gate;
        ResultsWindow window(gate, [file] { return file; });
        timer.restart();
        window.Open();
        QCoreApplication::processEvents();
        window.Table->viewport()->repaint();
        out << QStringLiteral("  open and show:          %1 ms (%2 rows read)\n")
                   .arg(ms(timer), 0, 'f', 1)
                   .arg(window.Results().RecordCount());

        // A search typed letter by letter; each letter filters all rows.
        const QString typed = QStringLiteral("nachname4711");
        double worst = 0, total = 0;
        for (int n = 1; n <= typed.size(); ++n) {
            timer.restart();
            window.EdSearch->setText(typed.left(n));
            window.Table->viewport()->repaint();
            const double t = ms(timer);
            worst = std::max(worst, t);
            total += t;
        }
        out << QStringLiteral("  filter per letter:      %1 ms on average, %2 ms at most (%3 letters, %4 rows left)\n")
                   .arg(total / typed.size(), 0, 'f', 1)
                   .arg(worst, 0, 'f', 1)
                   .arg(typed.size())
                   .arg(window.Filter().rowCount());
        timer.restart();
        window.EdSearch->clear();
        window.Table->viewport()->repaint();
        out << QStringLiteral("  clear the search:       %1 ms\n").arg(ms(timer), 0, 'f', 1);

        timer.restart();
        window.Results().setData(window.Results().index(rows / 2, ResultsTable::Name), QStringLiteral("Korrigiert"));
        out << QStringLiteral("  one corrected cell:     %1 ms (written in its own transaction)\n")
                   .arg(ms(timer), 0, 'f', 1);

        timer.restart();
        window.Refresh();
        QCoreApplication::processEvents();
        out << QStringLiteral("  read again (F5):        %1 ms\n").arg(ms(timer), 0, 'f', 1);
    }
    return 0;
}
