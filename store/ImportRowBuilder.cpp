#include "store/ImportRowBuilder.h"

#include "store/AgeClassCode.h"
#include "store/AgeClassTable.h"
#include "store/ColumnMapping.h"
#include "store/ResultsImport.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <array>

namespace ImportRowBuilder {

namespace {
// What timing programs write for athletes who did not finish or were not ranked, normalised
// as ColumnMapping::Normalise does ("aufg." -> "aufg").
constexpr const char *kNonFinisherMarks[] = {
    "dnf",
    "dns",
    "dsq",
    "dq",
    "nf",
    "ns",
    "aufg",
    "aufgegeben",
    "disq",
    "disqualifiziert",
    "nichtgestartet",
    "nichtimziel",
    "abgebrochen",
    "abgemeldet",
    "otl",
};

QString cellOf(const ImportRecord &record, int column)
{
    if (column < 0 || column >= record.cells.size())
        return QString();
    QString value = record.cells.at(column);
    // A NUL cannot be stored as text; nothing a timing program writes holds one on purpose.
    if (value.contains(QChar(0)))
        value.remove(QChar(0));
    return value;
}

// Start numbers seen per race, for the warning about one given twice.
class DuplicateStartNumbers
{
public:
    void See(const QString &raceId, const QString &race, const QString &athleteId, int line)
    {
        if (athleteId.isEmpty())
            return;
        const QString key = raceId + u'\t' + race + u'\t' + athleteId;
        const auto seen = m_firstLine.constFind(key);
        if (seen == m_firstLine.constEnd()) {
            m_firstLine.insert(key, line);
            return;
        }
        ++m_count;
        if (m_listed.size() < MaxListed)
            m_listed << (race.isEmpty() ? QStringLiteral("Startnummer %1 zweimal").arg(athleteId)
                                        : QStringLiteral("Startnummer %1 zweimal in „%2“").arg(athleteId, race))
                    + QStringLiteral(" (Zeilen %1 und %2)").arg(seen.value()).arg(line);
    }
    void AddWarnings(QStringList &warnings) const
    {
        warnings << m_listed;
        if (m_count > m_listed.size())
            warnings << QStringLiteral("%1 weitere doppelte Startnummern").arg(m_count - m_listed.size());
    }

private:
    static constexpr qsizetype MaxListed = 5;
    QHash<QString, int> m_firstLine;
    QStringList m_listed;
    qsizetype m_count = 0;
};

// The year of a date written dd.mm.yyyy, or 0.
int yearOf(const QString &cleanDate)
{
    if (cleanDate.size() != 10 || cleanDate.at(2) != u'.' || cleanDate.at(5) != u'.')
        return 0;
    return cleanDate.right(4).toInt();
}
}   // namespace

QString CleanPlace(const QString &place)
{
    QString out = place.trimmed();
    if (out.endsWith(u'.'))
        out.chop(1);
    return out.trimmed();
}

bool IsPlaceNumber(const QString &place)
{
    if (place.isEmpty())
        return false;
    for (const QChar c : place) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString CleanDate(const QString &date)
{
    static const QRegularExpression german(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})(?:\\s.*)?$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T\\s].*)?$"));
    const QString text = date.trimmed();
    int day = 0, month = 0, year = 0;
    if (const QRegularExpressionMatch m = german.match(text); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
    } else if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        return date;
    }
    const QDate parsed(year, month, day);
    return parsed.isValid() ? parsed.toString(QStringLiteral("dd.MM.yyyy")) : date;
}

bool IsNonFinisherMark(const QString &value)
{
    const QString normalised = ColumnMapping::Normalise(value);
    for (const char *mark : kNonFinisherMarks) {
        if (normalised == QLatin1String(mark))
            return true;
    }
    return false;
}

BuiltRows Build(const std::vector<ImportRecord> &records, qsizetype firstRecord, const QVector<ImportField> &mapping,
                const ImportOptions &options)
{
    BuiltRows built;
    std::array<int, ImportFieldCount> column {};
    for (int f = 0; f < ImportFieldCount; ++f)
        column[size_t(f)] = ColumnMapping::ColumnOf(mapping, ImportFields::AtIndex(f));
    const auto columnOf = [&column](ImportField field) { return column[size_t(ImportFields::Index(field))]; };
    const bool hasName = columnOf(ImportField::Name) >= 0;
    const bool splitName = hasName && columnOf(ImportField::Vorname) < 0;
    const bool hasPlace = columnOf(ImportField::Platz) >= 0;
    const bool hasTime = columnOf(ImportField::Leistung) >= 0;
    const QString eventDate = CleanDate(options.datum.trimmed());
    const std::array<std::pair<ImportField, QString>, 3> eventValues = {{
        {ImportField::Wettkampf, options.wettkampf.trimmed()},
        {ImportField::Ort, options.ort.trimmed()},
        {ImportField::Datum, eventDate},
    }};
    const auto slot = [](RaceRecords::RowValues &values, ImportField field) -> QString & {
        return values[size_t(ImportFields::Index(field))];
    };

    // Age classes from birth year and sex need both columns.
    const int sexColumn = columnOf(ImportField::Geschlecht);
    const int birthColumn = columnOf(ImportField::Jahrgang);
    const bool computeClasses = options.computeAgeClasses && sexColumn >= 0 && birthColumn >= 0;
    if (options.computeAgeClasses && !computeClasses)
        built.counts.warnings << QStringLiteral(
            "Die Altersklassen wurden nicht berechnet: Dafür braucht die Datei eine Spalte für das Geschlecht und eine "
            "für den Jahrgang (Zuordnung „Geschlecht“ und „Jahrgang / Geburtsdatum“).");
    const AgeClassTable classes =
        computeClasses && options.ageClassTable.Empty() ? AgeClassTable::FromSettings() : options.ageClassTable;
    const int dateYear = yearOf(eventDate);
    const int currentYear = QDate::currentDate().year();
    bool usedCurrentYear = false;
    bool anyEvent = false;
    DuplicateStartNumbers duplicates;

    built.rows.reserve(records.size() - size_t(firstRecord));
    for (size_t r = size_t(firstRecord); r < records.size(); ++r) {
        const ImportRecord &record = records[r];
        RaceRecords::RowValues values;
        for (int f = 0; f < StoredFieldCount; ++f)
            values[size_t(f)] = cellOf(record, column[size_t(f)]);

        QString &name = slot(values, ImportField::Name);
        if (splitName) {
            const qsizetype comma = name.indexOf(u',');
            if (comma >= 0) {
                slot(values, ImportField::Vorname) = name.mid(comma + 1).trimmed();
                name = name.left(comma).trimmed();
            }
        }
        if (hasName ? name.isEmpty() : slot(values, ImportField::AthleteID).isEmpty()) {
            built.counts.problems.push_back(
                {record.line, hasName ? QStringLiteral("kein Name") : QStringLiteral("keine Startnummer")});
            continue;
        }

        QString &place = slot(values, ImportField::Platz);
        place = CleanPlace(place);
        slot(values, ImportField::AKPlatz) = CleanPlace(slot(values, ImportField::AKPlatz));
        const QString &time = slot(values, ImportField::Leistung);
        if (!options.includeNonFinishers) {
            if (hasTime && (time.isEmpty() || IsNonFinisherMark(time))) {
                ++built.counts.withoutTime;
                continue;
            }
            if (hasPlace && !IsPlaceNumber(place)) {
                ++built.counts.withoutPlace;
                continue;
            }
        }

        QString &date = slot(values, ImportField::Datum);
        if (!date.isEmpty())
            date = CleanDate(date);
        for (const auto &[field, value] : eventValues) {
            QString &cell = slot(values, field);
            if (cell.isEmpty())
                cell = value;
        }
        anyEvent = anyEvent || !slot(values, ImportField::Wettkampf).isEmpty();
        duplicates.See(slot(values, ImportField::RaceID), slot(values, ImportField::Lauf),
                       slot(values, ImportField::AthleteID), record.line);

        QString &ageClass = slot(values, ImportField::AK);
        if (!options.ageClassAsText)
            ageClass = AgeClassCode::FromCategory(ageClass);
        if (computeClasses && ageClass.isEmpty()) {
            int eventYear = yearOf(date);
            if (eventYear == 0)
                eventYear = dateYear;
            if (eventYear == 0) {
                eventYear = currentYear;
                usedCurrentYear = true;
            }
            const std::optional<int> born = AgeClasses::BirthYearFrom(cellOf(record, birthColumn), eventYear);
            if (born)
                ageClass = classes.ClassFor(AgeClasses::SexFrom(cellOf(record, sexColumn)), eventYear - *born);
            if (ageClass.isEmpty())
                ++built.counts.withoutAgeClass;
        }
        built.rows.push_back(std::move(values));
    }

    duplicates.AddWarnings(built.counts.warnings);
    if (!anyEvent && !built.rows.empty())
        built.counts.warnings << QStringLiteral(
            "Die Datei nennt keinen Wettkampf und keiner wurde angegeben; [Wettkampf] bleibt auf den Urkunden leer.");
    if (built.counts.withoutAgeClass > 0)
        built.counts.warnings << QStringLiteral("%1 Teilnehmer ohne Altersklasse: Geschlecht oder Jahrgang fehlt, ist "
                                                "nicht lesbar oder passt zu keiner Zeile der Altersklassen.")
                                     .arg(built.counts.withoutAgeClass);
    if (usedCurrentYear)
        built.counts.warnings << QStringLiteral(
                                     "Die Altersklassen wurden für das Jahr %1 berechnet, weil weder die Datei noch "
                                     "die Angaben zum Import ein Datum nennen.")
                                     .arg(currentYear);
    return built;
}

}   // namespace ImportRowBuilder
