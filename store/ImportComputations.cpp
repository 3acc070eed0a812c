/*
 * Fills in missing places and age-class places for freshly imported rows of RaceRecords and reads
 * such rows back as text. The rowid from LastRowId, taken before the insert, separates old rows
 * from new ones. For packs the chosen computations into a callback that receives this boundary and
 * calls ComputePlaces, which loads the new rows into memory, ranks them in up to two passes and
 * updates those that changed. The SQL runs through Statement, which turns a failed prepare or step
 * into an exception.
 */
#include "store/ImportComputations.h"

#include "store/AbsDatabase.h"
#include "store/ResultsImport.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace ImportComputations {

namespace {

// A prepared statement that finalizes itself; errors raise EABSError with the engine's text.
class Statement
{
public:
    // If preparing fails, the constructor throws and the destructor does not run; nothing leaks,
    // because SQLite leaves the statement pointer null in that case.
    Statement(sqlite3 *handle, const char *sql) : m_handle(handle)
    {
        if (sqlite3_prepare_v2(handle, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    // Each object owns its statement; a copy would finalize it a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void Bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void Bind(int index, const QByteArray &text)
    {
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the bytes must stay
        // alive and unchanged until the statement has run. ComputePlaces binds fields of its rows
        // vector, which meets this.
        sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_STATIC);
    }
    // True while a row stands; false when done.
    bool Step()
    {
        const int step = sqlite3_step(m_statement);
        if (step == SQLITE_ROW)
            return true;
        if (step != SQLITE_DONE)
            fail();
        return false;
    }
    void Reset() { sqlite3_reset(m_statement); }
    qint64 Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    // The view points into SQLite's memory and ends with the next Step or Reset, so a value needed
    // longer must be copied. NULL gives an empty view.
    QByteArrayView Text(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
    }

private:
    [[noreturn]] void fail() const { throw EABSError(QString::fromUtf8(sqlite3_errmsg(m_handle))); }
    // Borrowed from the database, used for error texts and not closed here.
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
};

// A row of the import as the computations see it.
struct PlaceRow
{
    qint64 rowid;
    int race;
    int ageClass;         // -1: the row has no age class
    double seconds;       // -1: no time that counts
    QByteArray place;     // as stored, or as computed
    QByteArray akPlace;   // as stored, or as computed
    bool changed = false;
};

// Ranks the rows of indices within their groups by key, equal keys sharing the rank (1, 1,
// 3), and hands each row its rank.
template <typename Group, typename Key, typename Take>
void rank(std::vector<PlaceRow> &rows, std::vector<int> indices, Group group, Key key, Take take)
{
    // Brings each group together with its keys ascending, which the comparison with the previous
    // row below relies on. Only the indices move; rows keeps its order.
    std::sort(indices.begin(), indices.end(), [&](int a, int b) {
        const int groupA = group(rows[size_t(a)]);
        const int groupB = group(rows[size_t(b)]);
        return groupA != groupB ? groupA < groupB : key(rows[size_t(a)]) < key(rows[size_t(b)]);
    });
    qint64 position = 0;
    qint64 shared = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const PlaceRow &row = rows[size_t(indices[i])];
        const bool sameGroup = i > 0 && group(rows[size_t(indices[i - 1])]) == group(row);
        // position counts rows within the group, while shared holds the position at which the
        // current key began. Times 100, 100, 105 give positions 1, 2, 3 and ranks 1, 1, 3.
        position = sameGroup ? position + 1 : 1;
        if (!sameGroup || key(rows[size_t(indices[i - 1])]) != key(row))
            shared = position;
        // The next round reads this row's group and key again, so take must not change a field
        // that either of them uses.
        take(rows[size_t(indices[i])], shared);
    }
}

// Groups named by their texts, numbered as first seen.
class Groups
{
public:
    int Of(QByteArrayView a, QByteArrayView b, QByteArrayView c = {})
    {
        QByteArray key;
        key.reserve(a.size() + b.size() + c.size() + 2);
        // The separator keeps neighbouring texts apart: without it "1" with "23" and "12" with "3"
        // would form the same key.
        key.append(a).append('\x1f').append(b).append('\x1f').append(c);
        const auto known = m_numbers.constFind(key);
        if (known != m_numbers.constEnd())
            return known.value();
        // The size before the insert is the next free number, so groups run 0, 1, 2 and leave -1
        // free to mean none.
        const int number = int(m_numbers.size());
        m_numbers.insert(key, number);
        return number;
    }

private:
    QHash<QByteArray, int> m_numbers;
};

// Tells a time or a numeric place from a mark: "3a" passes, "DSQ" and an empty text do not.
bool startsWithDigit(QByteArrayView text)
{
    return !text.isEmpty() && text.front() >= '0' && text.front() <= '9';
}

// The leading digits of text as a number ("12" -> 12, "3a" -> 3).
double leadingNumber(QByteArrayView text)
{
    double value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "h:mm:ss", "mm:ss" or seconds, tenths after a dot or a comma; what follows the number
// (a unit) is ignored.
double seconds(QByteArrayView time)
{
    // Each colon lifts the sum so far by a factor of 60. "1:02:03,5" goes from 60 to (60 + 2) * 60
    // = 3720, then adds 3 and 0.5 for 3723.5. A scale above 0 means that the fraction has begun,
    // after which a further colon, dot or comma ends the number.
    double total = 0;
    double part = 0;
    double fraction = 0;
    double scale = 0;
    for (const char c : time) {
        if (c >= '0' && c <= '9') {
            if (scale > 0) {
                fraction += (c - '0') * scale;
                scale /= 10;
            } else {
                part = part * 10 + (c - '0');
            }
        } else if (c == ':' && scale == 0) {
            total = (total + part) * 60;
            part = 0;
        } else if ((c == '.' || c == ',') && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    return total + part + fraction;
}

}   // namespace

qint64 LastRowId(ABSDatabase &database)
{
    // max() over an empty table is NULL, which coalesce turns into 0, so that every later row
    // counts as new.
    Statement last(database.Handle(), "SELECT coalesce(max(rowid), 0) FROM RaceRecords");
    return last.Step() ? last.Integer(0) : 0;
}

void ComputePlaces(ABSDatabase &database, qint64 lastRowBefore, bool fromTime, bool ageClassPlaces)
{
    sqlite3 *handle = database.Handle();
    Statement read(handle,
                   "SELECT rowid, RaceID, Lauf, AK, Leistung, Platz, AKPlatz FROM RaceRecords WHERE rowid > ?1");
    read.Bind(1, lastRowBefore);
    Groups races;
    Groups classes;
    std::vector<PlaceRow> rows;
    while (read.Step()) {
        const QByteArrayView ageClass = read.Text(3).trimmed();
        const QByteArrayView time = read.Text(4).trimmed();
        // A race is RaceID together with Lauf, and the age class is numbered within it. Both
        // places are copied because their views end with the next Step.
        rows.push_back({read.Integer(0), races.Of(read.Text(1), read.Text(2)),
                        ageClass.isEmpty() ? -1 : classes.Of(read.Text(1), read.Text(2), ageClass),
                        startsWithDigit(time) ? seconds(time) : -1, read.Text(5).toByteArray(),
                        read.Text(6).toByteArray()});
    }

    if (fromTime) {
        // A finisher has a time; a row whose place is a mark ("DSQ") is none, even with a time.
        std::vector<int> finishers;
        for (size_t i = 0; i < rows.size(); ++i) {
            const QByteArrayView place = QByteArrayView(rows[i].place).trimmed();
            // Rows that already have a numeric place take part in the ranking but keep their
            // value: next to a stored "1" with 60 s, an empty row with 61 s gets 2.
            if (rows[i].seconds >= 0 && (place.isEmpty() || startsWithDigit(place)))
                finishers.push_back(int(i));
        }
        rank(
            rows, std::move(finishers), [](const PlaceRow &row) { return row.race; },
            [](const PlaceRow &row) { return row.seconds; },
            [](PlaceRow &row, qint64 place) {
                if (!QByteArrayView(row.place).trimmed().isEmpty())
                    return;
                row.place = QByteArray::number(place);
                row.changed = true;
            });
    }
    if (ageClassPlaces) {
        std::vector<int> placed;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Reads the places as the first pass left them, so this pass has to come second.
            if (rows[i].ageClass >= 0 && startsWithDigit(QByteArrayView(rows[i].place).trimmed()))
                placed.push_back(int(i));
        }
        rank(
            rows, std::move(placed), [](const PlaceRow &row) { return row.ageClass; },
            [](const PlaceRow &row) { return leadingNumber(QByteArrayView(row.place).trimmed()); },
            [](PlaceRow &row, qint64 place) {
                if (!QByteArrayView(row.akPlace).trimmed().isEmpty())
                    return;
                row.akPlace = QByteArray::number(place);
                row.changed = true;
            });
    }

    // Prepared once and run again for each changed row. Both columns are written, so a value that
    // was not computed goes back as it was read.
    Statement write(handle, "UPDATE RaceRecords SET Platz = ?1, AKPlatz = ?2 WHERE rowid = ?3");
    for (const PlaceRow &row : rows) {
        if (!row.changed)
            continue;
        write.Bind(1, row.place);
        write.Bind(2, row.akPlace);
        write.Bind(3, row.rowid);
        write.Step();
        // SQLite refuses new bindings on a statement that has been stepped but not reset.
        write.Reset();
    }
}

ResultsWriter::AfterInsert For(const ImportOptions &options)
{
    if (!options.computePlacesFromTime && !options.computeAgeClassPlaces)
        return {};
    // Captures the two flags by value, so the callback does not depend on options still existing
    // when it runs.
    return [fromTime = options.computePlacesFromTime, ageClass = options.computeAgeClassPlaces](ABSDatabase &database,
                                                                                                qint64 lastRowBefore) {
        ComputePlaces(database, lastRowBefore, fromTime, ageClass);
    };
}

std::vector<QStringList> RowsAfter(ABSDatabase &database, qint64 lastRowBefore, int count)
{
    Statement read(database.Handle(),
                   "SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, Leistung, Platz, "
                   "AKPlatz, Wettkampf, Ort, Datum FROM RaceRecords WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
    read.Bind(1, lastRowBefore);
    read.Bind(2, qint64(count));
    std::vector<QStringList> rows;
    while (read.Step()) {
        QStringList row;
        // The count and order must match the SELECT above, which follows the stored fields of
        // ImportField.
        for (int c = 0; c < 15; ++c)
            row << QString::fromUtf8(read.Text(c));
        rows.push_back(row);
    }
    return rows;
}

}   // namespace ImportComputations
