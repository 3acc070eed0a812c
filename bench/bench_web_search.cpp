// Times the search of the shipped results page in headless Chromium: the page is built from
// the sample project's web template for 1,000 and 10,000 athletes (no PDFs), a small probe
// script types queries into the search field one after the other, and the time of each
// filter step including the browser's layout is printed, for a desktop and a phone window.
//
//   ./build/bin/bench_web_search [athletes ...]

#include "certificate/WebPage.h"
#include "store/Errors.h"
#include "store/FileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <unistd.h>

namespace {

const char *const Surnames[] = {"Berg",  "Brandt",  "Fuchs",   "Groß",    "Hoffmann",   "Krüger", "Lehmann",
                                "Meier", "Neumann", "Özdemir", "Schäfer", "Weißmüller", "Yılmaz", "Zeh"};
const char *const Clubs[] = {"LG Lindenhain", "TSV Grünwald", "Laufgruppe Mühlbach", "SV Eintracht Felsberg", ""};

// Types the queries into the search field and notes, for each, the time of filtering and
// laying out the page; the page's load time comes first. The figures go into the title.
const QString Probe = QStringLiteral(R"(<script type="text/javascript">
(function () {
  var form = document.getElementById("suche"), feld = document.getElementById("suchfeld"), r = [];
  document.body.offsetHeight;
  r.push("laden=" + performance.now().toFixed(1));
  var fragen = ["b", "be", "berg", "berg anna", "", "a0471", "grünwald", "zzz", ""];
  for (var i = 0; i < fragen.length; i++) {
    feld.value = fragen[i];
    var start = performance.now();
    form.onsubmit();
    document.body.offsetHeight;
    r.push("'" + fragen[i] + "'=" + (performance.now() - start).toFixed(1));
  }
  document.title = r.join(";");
})();
</script>)");

// Builds the page for the athletes in ten races into folder, with the probe before </body>.
bool buildPage(const QString &folder, int athletes)
{
    const QString templateDir =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt/Templates/Kranzvorlage");
    QStringList t = WebPage::ReadTemplate(templateDir + QStringLiteral("/index.htm")), o;
    if (!WebPage::MissingMarker(t).isEmpty())
        return false;
    WebPage::PageBuilder page(t, o);
    page.BeginPage(QStringLiteral("Lindenhainer Herbstlauf"));
    const int races = 10, perRace = (athletes + races - 1) / races;
    for (int i = 0; i < athletes; ++i) {
        WebPage::AthleteEntry a;
        const int race = i / perRace;
        a.lauf = QStringLiteral("%1 km Lauf").arg(race + 5);
        a.anzahl = QString::number(qMin(perRace, athletes - race * perRace));
        a.platz = QString::number(i % perRace + 1);
        a.name = QString::fromUtf8(Surnames[i % std::size(Surnames)]) + QLatin1Char('-') + QString::number(i);
        a.vorname = (i % 3) ? QStringLiteral("Anna") : QStringLiteral("Jürgen");
        a.verein = QString::fromUtf8(Clubs[i % std::size(Clubs)]);
        a.ak = (i % 2) ? QStringLiteral("M40") : QStringLiteral("W35");
        a.akPlatz = QString::number(i % perRace / 2 + 1);
        a.startnr = QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0'));
        a.leistung = QStringLiteral("0:%1:%2").arg(30 + i % 29).arg(i % 60, 2, 10, QLatin1Char('0'));
        a.pdfLinkTarget = QStringLiteral("R%1%2.pdf").arg(race).arg(a.startnr);
        page.AddAthlete(a);
    }
    page.FinishPage();
    for (int i = o.size() - 1; i >= 0; --i) {
        if (o.at(i).contains(QStringLiteral("</body>"))) {
            o.insert(i, Probe);
            break;
        }
    }
    QFile file(folder + QStringLiteral("/index.htm"));
    const QByteArray bytes = WebPage::EncodePage(o);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && FileCopy::Copy(templateDir + QStringLiteral("/index_htm_files"), folder, FileCopy::Collision::Replace);
}

// The probe's figures for one window width, or the reason when there are none.
QString measure(const QString &chromium, const QString &page, int width)
{
    QTemporaryDir profile;
    QStringList args = {QStringLiteral("--headless"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                        QStringLiteral("--window-size=%1,900").arg(width),
                        QStringLiteral("--user-data-dir=") + profile.path()};
    if (geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("--dump-dom") << QUrl::fromLocalFile(page).toString();
    QProcess browser;
    browser.start(chromium, args);
    if (!browser.waitForFinished(300000))
        return QStringLiteral("chromium did not finish");
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(dom);
    return title.hasMatch() ? title.captured(1) : QStringLiteral("no figures: ") + browser.readAllStandardError();
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        QTextStream(stderr) << "chromium is not installed (Debian package chromium)\n";
        return 1;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000};

    out << "search of the results page, ms per step (filter and layout); '' shows every athlete again\n";
    for (int athletes : sizes) {
        QTemporaryDir folder;
        try {
            if (!buildPage(folder.path(), athletes)) {
                QTextStream(stderr) << "the page cannot be built\n";
                return 1;
            }
        } catch (const ELorbeerblatt &e) {
            QTextStream(stderr) << e.message() << "\n";
            return 1;
        }
        for (int width : {1100, 390}) {
            out << QStringLiteral("%1 athletes, window %2 px: ").arg(athletes, 6).arg(width, 4)
                << measure(chromium, folder.path() + QStringLiteral("/index.htm"), width)
                       .replace(QLatin1Char(';'), QStringLiteral("  "))
                << "\n";
            out.flush();
        }
    }
    return 0;
}
