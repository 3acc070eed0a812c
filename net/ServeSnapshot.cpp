/*
 * Turns the certificate template and the results file into one snapshot in memory from which pages
 * can be served. Load() reads both, lays out one page per result row, gives each athlete a link
 * name and a page key, and fills the results page if the web template exists. Rows, pages and
 * athletes share one index, which byLinkName points to as well, so their order must stay the same
 * throughout. VersionOf() and PicturesVersion() condense the state of the files into texts;
 * comparing an earlier text with a new one shows whether something has changed.
 */
#include "net/ServeSnapshot.h"

#include "certificate/CertificatePage.h"
#include "certificate/CertificateTemplate.h"
#include "certificate/GenSerials.h"
#include "certificate/PdfFileNames.h"
#include "certificate/Version.h"
#include "certificate/WebPage.h"
#include "store/DataFolder.h"
#include "store/Errors.h"
#include "store/ResultRow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString field(const ResultRow &row, const char *name)
{
    return row.value(QString::fromLatin1(name));
}

// Size, change time (to the nanosecond) and inode of a file: two writes within one
// millisecond, or a file replaced by another of the same size, still differ.
QString stamp(const QString &path)
{
    // stat() follows links, so for a link the file behind it is stamped. A file that cannot be
    // examined gets "|-" instead of numbers, so its appearing or vanishing changes the text too.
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

// Goes by the last suffix in lower case, so "menu.min.JS" counts as "js". An unknown suffix gives
// an empty type, which readTemplateFiles() takes as the sign to leave the file out.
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
    // Together with the limit of 64 files this keeps the contents held in memory to 256 MiB at
    // most.
    constexpr qint64 largest = 4 * 1024 * 1024;
    QHash<QString, std::pair<QByteArray, QByteArray>> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable);
    for (const QFileInfo &entry : entries) {
        const QByteArray type = contentType(entry.fileName());
        if (type.isEmpty() || entry.size() > largest || files.size() >= 64)
            continue;
        QFile file(entry.absoluteFilePath());
        // The file name is the key exactly as spelled on disk, so a lookup must match its case. A
        // file that cannot be opened is left out without failing the load.
        if (file.open(QIODevice::ReadOnly))
            files.insert(entry.fileName(), {file.readAll(), type});
    }
    return files;
}

// The pictures of the layout, the background among them.
QByteArray picturesKey(const RecordedLayout *layout)
{
    // Without a layout nothing is added and the result is the fixed hash of empty input.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (layout) {
        for (const RecordedItem &item : layout->items) {
            // The JPEG bytes are preferred when an item has them; the decoded pixels serve only
            // items without.
            if (item.pictureJpeg)
                hash.addData(*item.pictureJpeg);
            else if (item.picture)
                hash.addData(QByteArrayView(reinterpret_cast<const char *>(item.picture->constBits()),
                                            item.picture->sizeInBytes()));
            // Place, size and font go in for items without a picture too, so moving an item
            // changes the key even when its picture stays the same.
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

}   // namespace

// Covers the pictures beside the template. Sorting by name keeps the text equal as long as the
// files are unchanged; with no pictures it is empty.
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
    // SQLite in write-ahead mode puts new commits into the "-wal" file first, so the results file
    // alone may look unchanged. The folder's own stamp reacts to files added, removed or renamed,
    // but not to one rewritten in place; therefore index.htm is stamped separately.
    return stamp(templatePath) + QLatin1Char(';') + stamp(resultsPath) + QLatin1Char(';')
        + stamp(resultsPath + QStringLiteral("-wal")) + QLatin1Char(';') + stamp(folder) + QLatin1Char(';')
        + stamp(folder + QStringLiteral("/Kranzvorlage/index.htm"));
}

std::shared_ptr<const ServeSnapshot> ServeSnapshot::Load(const QString &templatePath, const QString &resultsPath,
                                                         bool linkCertificates, const QString &programDir,
                                                         const QString &resultsUrl)
{
    // Both paths are checked before the loading starts, so a missing file is reported by its role
    // and path.
    for (const auto &[path, what] : {std::pair {templatePath, QStringLiteral("Die Urkundenvorlage")},
                                     std::pair {resultsPath, QStringLiteral("Die Ergebnisdatei")}}) {
        if (!QFileInfo(path).isFile())
            throw ELorbeerblatt(QStringLiteral("%1 \"%2\" gibt es nicht.").arg(what, QDir::toNativeSeparators(path)));
    }
    // Filled through this pointer and handed out as const, so holders of the result share it
    // without changing it.
    auto snapshot = std::make_shared<ServeSnapshot>();
    // Template and rows as values, read on connections of their own: this runs beside the
    // program's own work, on the server's loading thread.
    CertificateTemplate certificate;
    ResultRows rows;
    try {
        certificate = CertificateTemplate::load(templatePath, programDir.isEmpty() ? lb::dataFolder() : programDir);
        // "[Prüfcode]" with the project's secret, as the web export's certificates have it.
        certificate.extras.Begin(templatePath, resultsUrl);
        // The order of these rows sets the index used for pages and athletes below.
        rows = ResultRowReader::ReadInPrintOrder(resultsPath);
    } catch (const ELorbeerblatt &) {
        // Already the type this method reports, so it passes with its text untouched; other
        // standard exceptions from the loading are turned into it below.
        throw;
    } catch (const std::exception &e) {
        throw ELorbeerblatt(QString::fromLocal8Bit(e.what()));
    }
    // The information fields as the output commands give every certificate.
    snapshot->info.Title = QStringLiteral("Urkunde001");
    snapshot->info.Creator = QStringLiteral("Lorbeerblatt, Version ") + VersionText();
    snapshot->info.Producer = TGenSerials().MakeSerial(QStringLiteral("ID: X"), QString());

    // One object for the whole loop, so the names are claimed in print order from the same place.
    PdfFileNames names;
    snapshot->pages.pages.reserve(rows.size());
    snapshot->athletes.reserve(rows.size());
    for (const ResultRow &row : rows) {
        snapshot->pages.pages.push_back(certificatePage(certificate, row, PageFit {}));
        const QString raceId = field(row, "RaceID"), athleteId = field(row, "AthleteID");
        // The values are matched by position, so their order must follow the fields of
        // ServeAthlete. The last one, the page key, stays empty until the next loop, which needs
        // the finished pages.
        snapshot->athletes.push_back({athleteId,
                                      field(row, "Name"),
                                      field(row, "Vorname"),
                                      field(row, "Lauf"),
                                      raceId,
                                      names.Claim(raceId, athleteId),
                                      {}});
    }

    // The stamp catches a change of the template file, the hash a change in the layout loaded from
    // it. This text goes into each page key, so a new template changes all keys, while a corrected
    // result changes only the keys of pages whose texts differ.
    const QString version = stamp(templatePath) + QString::fromLatin1(picturesKey(certificate.layout.get()).toHex());
    snapshot->templateVersion = version;
    for (size_t i = 0; i < snapshot->athletes.size(); ++i) {
        ServeAthlete &athlete = snapshot->athletes[i];
        QCryptographicHash key(QCryptographicHash::Sha256);
        key.addData(version.toUtf8());
        for (const QString &text : snapshot->pages.pages[i].texts) {
            key.addData(text.toUtf8());
            // The zero byte marks the end of each text: without it "ab", "c" and "a", "bc" would
            // give the same key. The length is given because a view made from the literal alone
            // would stop before the zero.
            key.addData(QByteArrayView("\0", 1));
        }
        athlete.pageKey = key.result();
        // Stored in folded case, so a lookup must fold the requested name the same way. If two
        // names were equal after folding, the later athlete would replace the earlier one.
        snapshot->byLinkName.insert(athlete.linkName.toCaseFolded(), int(i));
    }

    // The results page, as the web export writes it.
    const QString webFolder = QFileInfo(templatePath).absolutePath() + QStringLiteral("/Kranzvorlage/");
    // Without this file the snapshot is still returned, only without a results page and template
    // files.
    if (QFileInfo(webFolder + QStringLiteral("index.htm")).isFile()) {
        QStringList t = WebPage::ReadTemplate(webFolder + QStringLiteral("index.htm"));
        const QString missing = WebPage::MissingMarker(t);
        // A web template that lacks a marker fails the whole load, certificates included.
        if (!missing.isEmpty())
            throw ELorbeerblatt(missing);
        // Must happen before the page builder gets the template lines.
        if (!linkCertificates) {
            // The athlete part without its certificate link: only the placeholder goes.
            bool inAthletePart = false;
            for (QString &line : t) {
                // Checked first, so the line with the end marker and those after it keep their
                // text.
                if (line.contains(WebPage::AthleteEndMarker))
                    break;
                // Once set it stays set, and the line with the start marker is already treated as
                // part of the section.
                inAthletePart = inAthletePart || line.contains(WebPage::AthleteMarker);
                if (inAthletePart)
                    line.replace(QStringLiteral("[Urkunde]"), QString());
            }
        }
        // Counted in a pass of its own because the entry of the first athlete already needs the
        // full number: with three athletes in a race, each entry gets 3.
        QHash<QString, int> raceSizes;
        for (const ServeAthlete &athlete : snapshot->athletes)
            ++raceSizes[athlete.lauf];
        QStringList o;
        WebPage::PageBuilder page(t, o);
        // The heading comes from the first row; the check keeps front() from being called on an
        // empty list.
        page.BeginPage(rows.empty() ? QString() : field(rows.front(), "Wettkampf"));
        for (size_t i = 0; i < snapshot->athletes.size(); ++i) {
            const ServeAthlete &a = snapshot->athletes[i];
            page.AddAthlete(
                WebPage::EntryOf(rows[i], raceSizes.value(a.lauf), a.linkName, certificate.extras.Secret()));
        }
        // The page has to be finished before its lines are encoded, and the builder expects this
        // after the last athlete.
        page.FinishPage();
        snapshot->resultsPage = WebPage::EncodePage(o);
        snapshot->hasResultsPage = true;
        snapshot->templateFiles = readTemplateFiles(webFolder + QStringLiteral("index_htm_files"));
    }
    return snapshot;
}
