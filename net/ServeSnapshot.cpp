#include "net/ServeSnapshot.h"

#include "certificate/CertificatePage.h"
#include "certificate/CertificateSelection.h"
#include "certificate/CertificateTemplate.h"
#include "certificate/PdfFileNames.h"
#include "certificate/SerialMaker.h"
#include "certificate/Version.h"
#include "certificate/WebPage.h"
#include "store/DataFolder.h"
#include "store/Errors.h"
#include "store/ResultRow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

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

// Texts that many rows have alike (the race, the club, the event), kept once: each equal
// text shares the first one's characters.
class SharedTexts
{
public:
    void Share(QString &text)
    {
        const auto found = m_seen.constFind(text);
        if (found != m_seen.constEnd())
            text = *found;
        else
            m_seen.insert(text);
    }
    QString Shared(QString text)
    {
        Share(text);
        return text;
    }

private:
    QSet<QString> m_seen;
};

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

std::shared_ptr<ServeSnapshot> ServeSnapshot::Load(const QString &templatePath, const QString &resultsPath,
                                                   bool linkCertificates, const QString &programDir,
                                                   const QString &resultsUrl)
{
    for (const auto &[path, what] : {std::pair {templatePath, QStringLiteral("Die Urkundenvorlage")},
                                     std::pair {resultsPath, QStringLiteral("Die Ergebnisdatei")}}) {
        if (!QFileInfo(path).isFile())
            throw ELorbeerblatt(QStringLiteral("%1 \"%2\" gibt es nicht.").arg(what, QDir::toNativeSeparators(path)));
    }
    auto snapshot = std::make_shared<ServeSnapshot>();
    // Template and rows as values, read on connections of their own: this runs beside the
    // program's own work, on the server's loading thread.
    CertificateTemplate certificate;
    ResultRows rows;
    try {
        certificate = CertificateTemplate::load(templatePath, programDir.isEmpty() ? lb::dataFolder() : programDir);
        // "[Prüfcode]" with the project's secret, as the web export's certificates have it.
        certificate.extras.Begin(templatePath, resultsUrl);
        rows = ResultRowReader::ReadInPrintOrder(resultsPath);
    } catch (const ELorbeerblatt &) {
        throw;
    } catch (const std::exception &e) {
        throw ELorbeerblatt(QString::fromLocal8Bit(e.what()));
    }
    // The information fields as the output commands give every certificate.
    snapshot->info.Title = QStringLiteral("Urkunde001");
    snapshot->info.Creator = QStringLiteral("Lorbeerblatt, Version ") + VersionText();
    snapshot->info.Producer = SerialMaker().MakeSerial(QStringLiteral("ID: X"), QString());

    // The web template, when there is one, checked before any page is made.
    const QString webFolder = QFileInfo(templatePath).absolutePath() + QStringLiteral("/Kranzvorlage/");
    QStringList t;
    const bool web = QFileInfo(webFolder + QStringLiteral("index.htm")).isFile();
    if (web) {
        t = WebPage::ReadTemplate(webFolder + QStringLiteral("index.htm"));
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
    }
    QHash<QString, int> raceSizes;
    for (const ResultRow &row : rows)
        ++raceSizes[field(row, "Lauf")];

    // The results page, as the web export writes it. The builder only appends lines: they
    // become bytes a few hundred at a time, so the lines of a large race are never all held
    // as text beside the page's bytes.
    QStringList o;
    std::optional<WebPage::PageBuilder> page;
    const auto encodeLines = [&] {
        snapshot->resultsPage += WebPage::EncodePage(o);
        o.clear();
    };
    if (web) {
        page.emplace(t, o);
        page->BeginPage(rows.empty() ? QString() : field(rows.front(), "Wettkampf"));
    }

    const QString version = stamp(templatePath) + QString::fromLatin1(picturesKey(certificate.layout.get()).toHex());
    const QByteArray versionBytes = version.toUtf8();
    snapshot->templateVersion = version;
    PdfFileNames names;
    SharedTexts shared;
    snapshot->pages.pages.reserve(rows.size());
    snapshot->athletes.reserve(rows.size());
    // One row at a time: its page, its athlete and its line of the results page, then the
    // row goes, so that a large race is not held as rows and as pages at once.
    for (ResultRow &row : rows) {
        RecordedPage made = certificatePage(certificate, row, PageFit {});
        QCryptographicHash key(QCryptographicHash::Sha256);
        key.addData(versionBytes);
        for (QString &text : made.texts) {
            shared.Share(text);
            key.addData(text.toUtf8());
            key.addData(QByteArrayView("\0", 1));
        }
        const QString raceId = shared.Shared(field(row, "RaceID")), athleteId = field(row, "AthleteID");
        const QString lauf = shared.Shared(field(row, "Lauf"));
        const int index = int(snapshot->athletes.size());
        snapshot->athletes.push_back({athleteId, field(row, "Name"), field(row, "Vorname"), lauf, raceId,
                                      names.Claim(raceId, athleteId), key.result()});
        const ServeAthlete &athlete = snapshot->athletes.back();
        snapshot->byLinkName.insert(athlete.linkName.toCaseFolded(), index);
        const QString idKey = CertificateSelection::AthleteIdKey(athleteId);
        if (!idKey.isEmpty())
            snapshot->byAthleteId[idKey].append(index);
        snapshot->pages.pages.push_back(std::move(made));
        if (page) {
            page->AddAthlete(
                WebPage::EntryOf(row, raceSizes.value(lauf), athlete.linkName, certificate.extras.Secret()));
            if (o.size() >= 512)
                encodeLines();
        }
        row = ResultRow();
    }
    if (page) {
        page->FinishPage();
        encodeLines();
        snapshot->resultsPage.squeeze();
        snapshot->hasResultsPage = true;
        snapshot->templateFiles = readTemplateFiles(webFolder + QStringLiteral("index_htm_files"));
    }
    return snapshot;
}
