#include "store/ImportRowBuilder.h"

#include "store/AgeClassCode.h"
#include "store/AgeClassTable.h"
#include "store/ColumnMapping.h"
#include "store/ResultsImport.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <tuple>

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

// A NUL cannot be stored as text; nothing a timing program writes holds one on purpose. Cells
// are short: a plain loop looks faster than a search made for long texts.
QString withoutNul(QString value)
{
    for (const QChar c : std::as_const(value)) {
        if (c.isNull()) {
            value.remove(QChar(0));
            break;
        }
    }
    return value;
}

QString cellOf(const ImportRecord &record, int column)
{
    if (column < 0 || column >= record.cells.size())
        return QString();
    return withoutNul(record.cells.at(column));
}

// The cell moved out of the record, so that the row holds the text alone and changes it in place.
QString takeCell(ImportRecord &record, int column)
{
    if (column < 0 || column >= record.cells.size())
        return QString();
    return withoutNul(std::move(record.cells[column]));
}

// Start numbers seen per race, for the warning about one given twice. A start number written
// as a plain decimal number ("17", not "017") is noted as that number and its race, and the
// numbers given twice are found by sorting once all are seen: far quicker than a look-up per
// row in a table of half a million. Any other start number is looked up by its text. Either
// way two start numbers are the same exactly when their texts are.
class DuplicateStartNumbers
{
public:
    void See(const QString &raceId, const QString &race, const QString &athleteId, int line)
    {
        if (athleteId.isEmpty())
            return;
        const int group = groupOf(raceId, race);
        const int order = m_seen++;
        if (const std::optional<qint64> number = plainNumber(athleteId)) {
            m_numbers.push_back({*number, group, line, order});
            return;
        }
        const std::pair key(group, athleteId);
        if (const auto seen = m_texts.constFind(key); seen != m_texts.constEnd())
            m_twice.push_back({order, seen.value(), line, athleteId, race});
        else
            m_texts.insert(key, line);
    }

    void AddWarnings(QStringList &warnings) const
    {
        // Each start number seen again, with the line it was first seen on, in the order seen.
        std::vector<Twice> twice = m_twice;
        std::vector<Number> &numbers = m_numbers;
        std::sort(numbers.begin(), numbers.end(), [](const Number &a, const Number &b) {
            return std::tie(a.group, a.number, a.order) < std::tie(b.group, b.number, b.order);
        });
        for (size_t first = 0; first < numbers.size();) {
            size_t next = first + 1;
            for (; next < numbers.size() && numbers[next].group == numbers[first].group
                 && numbers[next].number == numbers[first].number;
                 ++next)
                twice.push_back({numbers[next].order, numbers[first].line, numbers[next].line,
                                 QString::number(numbers[next].number), m_races[size_t(numbers[next].group)]});
            first = next;
        }
        std::sort(twice.begin(), twice.end(), [](const Twice &a, const Twice &b) { return a.order < b.order; });
        for (size_t i = 0; i < twice.size() && qsizetype(i) < MaxListed; ++i) {
            const Twice &t = twice[i];
            warnings << (t.race.isEmpty() ? QStringLiteral("Startnummer %1 zweimal").arg(t.athleteId)
                                          : QStringLiteral("Startnummer %1 zweimal in „%2“").arg(t.athleteId, t.race))
                    + QStringLiteral(" (Zeilen %1 und %2)").arg(t.firstLine).arg(t.line);
        }
        if (qsizetype(twice.size()) > MaxListed)
            warnings << QStringLiteral("%1 weitere doppelte Startnummern").arg(qsizetype(twice.size()) - MaxListed);
    }

private:
    struct Number
    {
        qint64 number;
        int group;
        int line;
        int order;   // of all start numbers seen
    };
    struct Twice
    {
        int order;
        int firstLine;
        int line;
        QString athleteId;
        QString race;
    };

    static std::optional<qint64> plainNumber(const QString &text)
    {
        constexpr qsizetype MaxDigits = 18;   // within qint64
        if (text.size() > MaxDigits || (text.size() > 1 && text.front() == u'0'))
            return std::nullopt;
        qint64 value = 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    }

    // Rows of one race mostly follow each other: the race of the row before is tried first.
    int groupOf(const QString &raceId, const QString &race)
    {
        if (m_lastGroup >= 0 && raceId == m_lastRaceId && race == m_lastRace)
            return m_lastGroup;
        const std::pair key(raceId, race);
        auto known = m_groups.constFind(key);
        if (known == m_groups.constEnd()) {
            known = m_groups.insert(key, int(m_races.size()));
            m_races.push_back(race);
        }
        m_lastGroup = known.value();
        m_lastRaceId = raceId;
        m_lastRace = race;
        return m_lastGroup;
    }

    static constexpr qsizetype MaxListed = 5;
    QHash<std::pair<QString, QString>, int> m_groups;
    std::vector<QString> m_races;   // the race of each group
    QString m_lastRaceId;
    QString m_lastRace;
    int m_lastGroup = -1;
    int m_seen = 0;
    // Sorted by race and number when the warnings are made: what they say stays the same.
    mutable std::vector<Number> m_numbers;
    QHash<std::pair<int, QString>, int> m_texts;   // the line each was first seen on
    std::vector<Twice> m_twice;                    // the texts seen again
};

// The results of a function of one text, kept for the texts a file writes again and again
// (categories, dates); beyond MaxKept different texts the rest are worked out each time.
class Remembered
{
public:
    explicit Remembered(QString (*function)(const QString &)) : m_function(function) {}
    QString operator()(const QString &text)
    {
        if (const auto known = m_results.constFind(text); known != m_results.constEnd())
            return known.value();
        QString result = m_function(text);
        if (m_results.size() < MaxKept)
            m_results.insert(text, result);
        return result;
    }

private:
    static constexpr qsizetype MaxKept = 512;
    QString (*m_function)(const QString &);
    QHash<QString, QString> m_results;
};

// The year of a date written dd.mm.yyyy, or 0.
int yearOf(const QString &cleanDate)
{
    // Tests only length and points, the form CleanDate writes. Text of another form gives 0, which
    // Add takes as "no year" before trying its next source.
    if (cleanDate.size() != 10 || cleanDate.at(2) != u'.' || cleanDate.at(5) != u'.')
        return 0;
    return cleanDate.right(4).toInt();
}
}   // namespace

QString CleanPlace(QString place)
{
    // A text of its own is cut where it lies.
    place = std::move(place).trimmed();
    if (place.endsWith(u'.'))
        place.chop(1);
    return std::move(place).trimmed();
}

bool IsPlaceNumber(const QString &place)
{
    if (place.isEmpty())
        return false;
    for (const QChar c : place) {
        // Compares with the ASCII digits, so signs, blanks, points and digits of other scripts all
        // make the text no place number.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString CleanDate(const QString &date)
{
    // After the year only a blank and further text may follow: "1.2.2024 10:00" matches,
    // "1.2.20245" does not and is returned as it came.
    static const QRegularExpression german(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})(?:\\s.*)?$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T\\s].*)?$"));
    const QString text = date.trimmed();
    int day = 0, month = 0, year = 0;
    if (const QRegularExpressionMatch m = german.match(text); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        // Two-digit years below 70 belong to this century: "69" becomes 2069, "70" becomes 1970.
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
    } else if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        return date;
    }
    // The patterns check only the number of digits; QDate decides whether the day exists.
    // "31.02.2024" matches but is not valid, so the caller gets its own text back.
    const QDate parsed(year, month, day);
    return parsed.isValid() ? parsed.toString(QStringLiteral("dd.MM.yyyy")) : date;
}

bool IsNonFinisherMark(const QString &value)
{
    // Normalising keeps digits, and no mark holds one: a time is never a mark.
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9')
            return false;
    }
    const QString normalised = ColumnMapping::Normalise(value);
    for (const char *mark : kNonFinisherMarks) {
        if (normalised == QLatin1String(mark))
            return true;
    }
    return false;
}

struct Builder::State
{
    std::array<int, ImportFieldCount> column {};
    bool hasName = false;
    bool splitName = false;
    bool hasPlace = false;
    bool hasTime = false;
    bool includeNonFinishers = false;
    bool ageClassAsText = false;
    std::array<std::pair<ImportField, QString>, 3> eventValues;
    int sexColumn = -1;
    int birthColumn = -1;
    bool computeClasses = false;
    bool classesWithoutColumns = false;
    AgeClassTable classes;
    int dateYear = 0;
    int currentYear = 0;
    bool usedCurrentYear = false;
    bool anyRow = false;
    bool anyEvent = false;
    int withoutAgeClass = 0;
    DuplicateStartNumbers duplicates;
    Remembered ageClassCode {AgeClassCode::FromCategory};
    Remembered cleanDate {CleanDate};

    int ColumnOf(ImportField field) const { return column[size_t(ImportFields::Index(field))]; }
};

namespace {
QString &slot(RaceRecords::RowValues &values, ImportField field)
{
    return values[size_t(ImportFields::Index(field))];
}
}   // namespace

Builder::Builder(const QVector<ImportField> &mapping, const ImportOptions &options) : m_state(new State)
{
    State &s = *m_state;
    for (int f = 0; f < ImportFieldCount; ++f)
        s.column[size_t(f)] = ColumnMapping::ColumnOf(mapping, ImportFields::AtIndex(f));
    s.hasName = s.ColumnOf(ImportField::Name) >= 0;
    // With a first-name column of its own, a comma in the name column is part of the name and
    // stays.
    s.splitName = s.hasName && s.ColumnOf(ImportField::Vorname) < 0;
    s.hasPlace = s.ColumnOf(ImportField::Platz) >= 0;
    s.hasTime = s.ColumnOf(ImportField::Leistung) >= 0;
    s.includeNonFinishers = options.includeNonFinishers;
    s.ageClassAsText = options.ageClassAsText;
    // Cleaned once for all rows, and needed in the form yearOf reads for dateYear below.
    const QString eventDate = CleanDate(options.datum.trimmed());
    s.eventValues = {{
        {ImportField::Wettkampf, options.wettkampf.trimmed()},
        {ImportField::Ort, options.ort.trimmed()},
        {ImportField::Datum, eventDate},
    }};
    // Age classes from birth year and sex need both columns.
    s.sexColumn = s.ColumnOf(ImportField::Geschlecht);
    s.birthColumn = s.ColumnOf(ImportField::Jahrgang);
    s.computeClasses = options.computeAgeClasses && s.sexColumn >= 0 && s.birthColumn >= 0;
    s.classesWithoutColumns = options.computeAgeClasses && !s.computeClasses;
    // The table from the settings is read only when classes are to be computed and the options
    // bring none.
    if (s.computeClasses)
        s.classes = options.ageClassTable.Empty() ? AgeClassTable::FromSettings() : options.ageClassTable;
    s.dateYear = yearOf(eventDate);
    // Taken once, so that all pieces of an import use the same year.
    s.currentYear = QDate::currentDate().year();
}

// Defined here because unique_ptr must see the complete State to delete it, and the header only
// declares it.
Builder::~Builder() = default;

BuiltRows Builder::Add(const std::vector<ImportRecord> &records, qsizetype firstRecord)
{
    std::vector<ImportRecord> taken;
    if (size_t(firstRecord) < records.size())
        taken.assign(records.begin() + firstRecord, records.end());
    BuiltRows built;
    Take(taken, built);
    return built;
}

void Builder::Take(std::vector<ImportRecord> &records, BuiltRows &built)
{
    State &s = *m_state;
    built.rows.clear();
    built.counts = ImportSummary();
    built.rows.reserve(records.size());
    for (ImportRecord &record : records) {
        // Built in place; a row left out is taken off again.
        RaceRecords::RowValues &values = built.rows.emplace_back();
        for (int f = 0; f < StoredFieldCount; ++f)
            values[size_t(f)] = takeCell(record, s.column[size_t(f)]);

        QString &name = slot(values, ImportField::Name);
        if (s.splitName) {
            const qsizetype comma = name.indexOf(u',');
            if (comma >= 0) {
                slot(values, ImportField::Vorname) = name.mid(comma + 1).trimmed();
                name = name.left(comma).trimmed();
            }
        }
        if (s.hasName ? name.isEmpty() : slot(values, ImportField::AthleteID).isEmpty()) {
            built.counts.problems.push_back(
                {record.line, s.hasName ? QStringLiteral("kein Name") : QStringLiteral("keine Startnummer")});
            built.rows.pop_back();
            continue;
        }

        QString &place = slot(values, ImportField::Platz);
        place = CleanPlace(std::move(place));
        QString &ageClassPlace = slot(values, ImportField::AKPlatz);
        ageClassPlace = CleanPlace(std::move(ageClassPlace));
        const QString &time = slot(values, ImportField::Leistung);
        if (!s.includeNonFinishers) {
            if (s.hasTime && (time.isEmpty() || IsNonFinisherMark(time))) {
                ++built.counts.withoutTime;
                built.rows.pop_back();
                continue;
            }
            if (s.hasPlace && !IsPlaceNumber(place)) {
                ++built.counts.withoutPlace;
                built.rows.pop_back();
                continue;
            }
        }

        QString &date = slot(values, ImportField::Datum);
        if (!date.isEmpty())
            date = s.cleanDate(date);
        for (const auto &[field, value] : s.eventValues) {
            QString &cell = slot(values, field);
            if (cell.isEmpty())
                cell = value;
        }
        s.anyRow = true;
        s.anyEvent = s.anyEvent || !slot(values, ImportField::Wettkampf).isEmpty();
        s.duplicates.See(slot(values, ImportField::RaceID), slot(values, ImportField::Lauf),
                         slot(values, ImportField::AthleteID), record.line);

        QString &ageClass = slot(values, ImportField::AK);
        if (!s.ageClassAsText)
            ageClass = s.ageClassCode(ageClass);
        if (s.computeClasses && ageClass.isEmpty()) {
            int eventYear = yearOf(date);
            if (eventYear == 0)
                eventYear = s.dateYear;
            if (eventYear == 0) {
                eventYear = s.currentYear;
                s.usedCurrentYear = true;
            }
            const std::optional<int> born = AgeClasses::BirthYearFrom(cellOf(record, s.birthColumn), eventYear);
            if (born)
                ageClass = s.classes.ClassFor(AgeClasses::SexFrom(cellOf(record, s.sexColumn)), eventYear - *born);
            if (ageClass.isEmpty()) {
                ++built.counts.withoutAgeClass;
                ++s.withoutAgeClass;
            }
        }
    }
}

int Builder::WithoutAgeClass() const
{
    return m_state->withoutAgeClass;
}

QStringList Builder::Warnings() const
{
    const State &s = *m_state;
    QStringList warnings;
    if (s.classesWithoutColumns)
        warnings << QStringLiteral(
            "Die Altersklassen wurden nicht berechnet: Dafür braucht die Datei eine Spalte für das Geschlecht und eine "
            "für den Jahrgang (Zuordnung „Geschlecht“ und „Jahrgang / Geburtsdatum“).");
    s.duplicates.AddWarnings(warnings);
    // Needs at least one kept row; an import that kept none says nothing about the event name.
    if (!s.anyEvent && s.anyRow)
        warnings << QStringLiteral(
            "Die Datei nennt keinen Wettkampf und keiner wurde angegeben; [Wettkampf] bleibt auf den Urkunden leer.");
    if (s.withoutAgeClass > 0)
        warnings << QStringLiteral("%1 Teilnehmer ohne Altersklasse: Geschlecht oder Jahrgang fehlt, ist nicht lesbar "
                                   "oder passt zu keiner Zeile der Altersklassen.")
                        .arg(s.withoutAgeClass);
    if (s.usedCurrentYear)
        warnings << QStringLiteral("Die Altersklassen wurden für das Jahr %1 berechnet, weil weder die Datei noch die "
                                   "Angaben zum Import ein Datum nennen.")
                        .arg(s.currentYear);
    return warnings;
}

BuiltRows Build(const std::vector<ImportRecord> &records, qsizetype firstRecord, const QVector<ImportField> &mapping,
                const ImportOptions &options)
{
    Builder builder(mapping, options);
    BuiltRows built = builder.Add(records, firstRecord);
    // Asked after Add, because the warnings come from what Add has gathered.
    built.counts.warnings = builder.Warnings();
    return built;
}

}   // namespace ImportRowBuilder
