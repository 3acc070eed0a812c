#include "net/ServeSnapshot.h"

#include "certificate/CommandData.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/OutputHost.h"
#include "certificate/PdfFileNames.h"
#include "certificate/SelectionRun.h"
#include "certificate/WebPage.h"
#include "store/Errors.h"
#include "store/QOMMySQLTools.h"
#include "store/ResultsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The output commands' view of the program, with nothing to show: no preview, no field
// names, no printer; the pages come back as values.
class SnapshotHost : public OutputHost
{
public:
    SnapshotHost(QString templatePath, QString resultsPath)
        : m_template(std::move(templatePath)), m_results(std::move(resultsPath))
    {}
    QString TemplatePath() const override { return m_template; }
    QString ResultsPath() const override { return m_results; }
    QString WebOutDir() const override { return QString(); }
    bool ShowPrintPreview() const override { return false; }
    bool ShowFieldNames() const override { return false; }
    QString PrinterName() const override { return QString(); }
    void ProgressStart(int) override {}
    void ProgressStep() override {}
    void ProgressStop() override {}
    QStringList &TemplateLines() override { return m_t; }
    QStringList &OutputLines() override { return m_o; }

private:
    QString m_template, m_results;
    QStringList m_t, m_o;
};

QString field(const ABSQuery &query, const char *name)
{
    return query.FieldByName(QString::fromLatin1(name)).AsString();
}

// Size, change time (to the nanosecond) and inode of a file: two writes within one
// millisecond, or a file replaced by another of the same size, still differ.
QString stamp(const QString &path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return path + QStringLiteral("|-");
    return QStringLiteral("%1|%2|%3.%4|%5")
        .arg(path)
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec))
        .arg(quint64(info.st_ino));
}

QByteArray contentType(const QString &name)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("css"), "text/css"},     {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},    {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},  {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("ico"), "image/x-icon"}, {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("woff2"), "font/woff2"}, {QStringLiteral("woff"), "font/woff"},
        {QStringLiteral("webp"), "image/webp"},
    };
    return types.value(QFileInfo(name).suffix().toLower());
}

// The web template's own files, read once: a request names one of these by its name and
// never reaches the folder itself. Links, other kinds and large files are left out.
QHash<QString, std::pair<QByteArray, QByteArray>> readTemplateFiles(const QString &folder)
{
    constexpr qint64 largest = 4 * 1024 * 1024;
    QHash<QString, std::pair<QByteArray, QByteArray>> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable);
    for (const QFileInfo &entry : entries) {
        const QByteArray type = contentType(entry.fileName());
        if (type.isEmpty() || entry.size() > largest || files.size() >= 64)
            continue;
        QFile file(entry.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(entry.fileName(), {file.readAll(), type});
    }
    return files;
}

// The pictures of the layout, the background among them.
QByteArray picturesKey(const ReportDocument &document)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!document.pages.empty() && document.pages.front().layout) {
        for (const RecordedItem &item : document.pages.front().layout->items) {
            if (item.pictureJpeg)
                hash.addData(*item.pictureJpeg);
            else if (item.picture)
                hash.addData(QByteArrayView(reinterpret_cast<const char *>(item.picture->constBits()),
                                            item.picture->sizeInBytes()));
            hash.addData(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                             .arg(item.left)
                             .arg(item.top)
                             .arg(item.width)
                             .arg(item.height)
                             .arg(item.fontName)
                             .arg(item.fontSize)
                             .arg(item.fontColor)
                             .toUtf8());
        }
    }
    return hash.result();
}

// Whether the file has a row in the table; raises with a German text when it cannot be read.
// The output run is only started on files it can open, so it never has to say so itself.
bool hasRows(const QString &path, const QString &table, const QString &what)
{
    try {
        ABSDatabase database(QStringLiteral("Server"));
        database.SetDatabaseFileName(path);
        ABSQuery query(database);
        query.SetSQL({QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)});
        query.Open();
        return !query.IsEmpty();
    } catch (const std::exception &) {
        throw ELorbeerblatt(
            QStringLiteral("%1 \"%2\" kann nicht gelesen werden.").arg(what, QDir::toNativeSeparators(path)));
    }
}

// Whether the output commands can open the results as they will in a moment (the optional
// columns added, the print order), so that they never have to say otherwise with a box.
bool opensForOutput(const QString &path)
{
    try {
        ABSDatabase database(QStringLiteral("ServerCheck"));
        ABSQuery query(database);
        TQOMMySQLTools sql;
        return RaceRecords::OpenForOutput(sql, database, query, path);
    } catch (const std::exception &) {
        return false;
    }
}

}   // namespace

QString ServeSnapshot::PicturesVersion(const QString &templatePath)
{
    QString version;
    const QFileInfoList pictures = QDir(QFileInfo(templatePath).absolutePath())
                                       .entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                                       QStringLiteral("*.png"), QStringLiteral("*.bmp")},
                                                      QDir::Files, QDir::Name);
    for (const QFileInfo &picture : pictures)
        version += stamp(picture.absoluteFilePath()) + QLatin1Char(';');
    return version;
}

QString ServeSnapshot::VersionOf(const QString &templatePath, const QString &resultsPath)
{
    const QString folder = QFileInfo(templatePath).absolutePath();
    return stamp(templatePath) + QLatin1Char(';') + stamp(resultsPath) + QLatin1Char(';')
        + stamp(resultsPath + QStringLiteral("-wal")) + QLatin1Char(';') + stamp(folder) + QLatin1Char(';')
        + stamp(folder + QStringLiteral("/Kranzvorlage/index.htm"));
}

std::shared_ptr<const ServeSnapshot> ServeSnapshot::Load(const QString &templatePath, const QString &resultsPath,
                                                         bool linkCertificates, const QString &programDir)
{
    for (const auto &[path, what] : {std::pair {templatePath, QStringLiteral("Die Urkundenvorlage")},
                                     std::pair {resultsPath, QStringLiteral("Die Ergebnisdatei")}}) {
        if (!QFileInfo(path).isFile())
            throw ELorbeerblatt(QStringLiteral("%1 \"%2\" gibt es nicht.").arg(what, QDir::toNativeSeparators(path)));
    }
    auto snapshot = std::make_shared<ServeSnapshot>();
    if (!hasRows(templatePath, QStringLiteral("Template"), QStringLiteral("Die Urkundenvorlage")))
        throw ELorbeerblatt(
            QStringLiteral("Die Urkundenvorlage \"%1\" ist leer.").arg(QDir::toNativeSeparators(templatePath)));
    const bool anyResults = hasRows(resultsPath, QStringLiteral("RaceRecords"), QStringLiteral("Die Ergebnisdatei"));
    if (anyResults && !opensForOutput(resultsPath))
        throw ELorbeerblatt(CommandData::NotOpenedText);
    DataCore core;
    core.ProgramDir = programDir;
    SnapshotHost host(templatePath, resultsPath);
    TCommandGate gate;
    TOutputCommands commands(core, host, gate);
    struct Fields
    {
        QString platz, leistung, verein, ak, akPlatz, wettkampf;
    };
    std::vector<Fields> fields;

    auto run = std::make_shared<SelectionRun>(CertificateSelection(), SelectionRun::Output::Document);
    run->OnDocument = [&](const ReportDocument &document, const TRvRenderPDF &info, const SelectionRun &chosen) {
        snapshot->pages = document;
        snapshot->info = info;
        PdfFileNames names;
        for (const SelectionRun::Row &row : chosen.Rows())
            snapshot->athletes.push_back({row.athleteId,
                                          row.name,
                                          row.vorname,
                                          row.lauf,
                                          row.raceId,
                                          names.Claim(row.raceId, row.athleteId),
                                          {}});
        ABSQuery &results = core.ABSQNames;
        for (results.First(); !results.Eof(); results.Next())
            fields.push_back({field(results, "Platz"), field(results, "Leistung"), field(results, "Verein"),
                              field(results, "AK"), field(results, "AKPlatz"), field(results, "Wettkampf")});
    };
    try {
        if (anyResults)
            commands.RunCommand(TOutputCommands::TagPrint, run);
    } catch (const ELorbeerblatt &) {
        throw;
    } catch (const std::exception &e) {
        throw ELorbeerblatt(QString::fromLocal8Bit(e.what()));
    }
    if (snapshot->pages.pages.size() != snapshot->athletes.size() || fields.size() != snapshot->athletes.size())
        throw ELorbeerblatt(QStringLiteral("Die Urkunden der Ergebnisse können nicht vorbereitet werden."));

    const QString version = stamp(templatePath) + QString::fromLatin1(picturesKey(snapshot->pages).toHex());
    snapshot->templateVersion = version;
    for (size_t i = 0; i < snapshot->athletes.size(); ++i) {
        ServeAthlete &athlete = snapshot->athletes[i];
        QCryptographicHash key(QCryptographicHash::Sha256);
        key.addData(version.toUtf8());
        for (const QString &text : snapshot->pages.pages[i].texts) {
            key.addData(text.toUtf8());
            key.addData(QByteArrayView("\0", 1));
        }
        athlete.pageKey = key.result();
        snapshot->byLinkName.insert(athlete.linkName.toCaseFolded(), int(i));
    }

    // The results page, as the web export writes it.
    const QString webFolder = QFileInfo(templatePath).absolutePath() + QStringLiteral("/Kranzvorlage/");
    if (QFileInfo(webFolder + QStringLiteral("index.htm")).isFile()) {
        QStringList t = WebPage::ReadTemplate(webFolder + QStringLiteral("index.htm"));
        const QString missing = WebPage::MissingMarker(t);
        if (!missing.isEmpty())
            throw ELorbeerblatt(missing);
        if (!linkCertificates) {
            // The athlete part without its certificate link: only the placeholder goes.
            bool inAthletePart = false;
            for (QString &line : t) {
                if (line.contains(WebPage::AthleteEndMarker))
                    break;
                inAthletePart = inAthletePart || line.contains(WebPage::AthleteMarker);
                if (inAthletePart)
                    line.replace(QStringLiteral("[Urkunde]"), QString());
            }
        }
        QHash<QString, int> raceSizes;
        for (const ServeAthlete &athlete : snapshot->athletes)
            ++raceSizes[athlete.lauf];
        QStringList o;
        WebPage::PageBuilder page(t, o);
        page.BeginPage(fields.empty() ? QString() : fields.front().wettkampf);
        for (size_t i = 0; i < snapshot->athletes.size(); ++i) {
            const ServeAthlete &a = snapshot->athletes[i];
            const Fields &f = fields[i];
            WebPage::AthleteEntry entry;
            entry.platz = f.platz;
            entry.leistung = f.leistung;
            entry.name = a.name;
            entry.vorname = a.vorname;
            entry.verein = f.verein;
            entry.lauf = a.lauf;
            entry.ak = f.ak;
            entry.akPlatz = f.akPlatz;
            entry.startnr = a.athleteId;
            entry.anzahl = QString::number(raceSizes.value(a.lauf));
            entry.pdfLinkTarget = PdfFileNames::LinkTarget(a.linkName);
            page.AddAthlete(entry);
        }
        page.FinishPage();
        snapshot->resultsPage = WebPage::EncodePage(o);
        snapshot->hasResultsPage = true;
        snapshot->templateFiles = readTemplateFiles(webFolder + QStringLiteral("index_htm_files"));
    }
    return snapshot;
}
