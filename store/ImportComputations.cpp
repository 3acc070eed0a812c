#include "store/ImportComputations.h"

#include "store/AbsDatabase.h"
#include "store/ResultsImport.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <array>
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
    qint64 Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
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

// The places worked out here, handed to one UPDATE over the rows through functions of the
// connection, which live as long as this: lb_worked_out_changed(rowid) says whether the row
// gets values, lb_worked_out_place(rowid) and lb_worked_out_ak_place(rowid) give them, as
// texts. Each statement walking the rows by rowid, the row asked for is mostly the one asked
// for last or the next.
class WorkedOut
{
public:
    WorkedOut(sqlite3 *handle, const std::vector<PlaceRow> &rows) : m_handle(handle), m_rows(rows)
    {
        try {
            add("lb_worked_out_changed", [](sqlite3_context *context, const PlaceRow *row) {
                sqlite3_result_int(context, row && row->changed ? 1 : 0);
            });
            add("lb_worked_out_place",
                [](sqlite3_context *context, const PlaceRow *row) { text(context, row, &PlaceRow::place); });
            add("lb_worked_out_ak_place",
                [](sqlite3_context *context, const PlaceRow *row) { text(context, row, &PlaceRow::akPlace); });
        } catch (...) {
            // No function may outlive the values it points at.
            removeFunctions();
            throw;
        }
    }
    ~WorkedOut() { removeFunctions(); }
    WorkedOut(const WorkedOut &) = delete;
    WorkedOut &operator=(const WorkedOut &) = delete;

private:
    using Give = void (*)(sqlite3_context *, const PlaceRow *);

    struct Function
    {
        WorkedOut *values;
        Give give;
    };

    static void text(sqlite3_context *context, const PlaceRow *row, QByteArray PlaceRow::*column)
    {
        if (!row) {
            sqlite3_result_null(context);
            return;
        }
        const QByteArray &value = row->*column;
        // A row asked for stays as it is until the statement ends.
        sqlite3_result_text(context, value.constData(), int(value.size()), SQLITE_STATIC);
    }

    void add(const char *name, Give give)
    {
        Function &function = m_functions[m_names.size()];
        function = {this, give};
        // DIRECTONLY: a trigger or a view of the file cannot call it.
        if (sqlite3_create_function_v2(m_handle, name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &function, call, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            throw EABSError(QString::fromUtf8(sqlite3_errmsg(m_handle)));
        m_names.push_back(name);
    }

    void removeFunctions()
    {
        for (const char *name : m_names)
            sqlite3_create_function_v2(m_handle, name, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    static void call(sqlite3_context *context, int, sqlite3_value **arguments)
    {
        const auto *function = static_cast<const Function *>(sqlite3_user_data(context));
        function->give(context, function->values->find(sqlite3_value_int64(arguments[0])));
    }

    const PlaceRow *find(qint64 rowid)
    {
        if (m_last >= m_rows.size() || m_rows[m_last].rowid != rowid) {
            const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), rowid,
                                             [](const PlaceRow &row, qint64 id) { return row.rowid < id; });
            if (at == m_rows.end() || at->rowid != rowid)
                return nullptr;
            m_last = size_t(at - m_rows.begin());
        }
        return &m_rows[m_last];
    }

    sqlite3 *m_handle;
    const std::vector<PlaceRow> &m_rows;   // in the order of their rowids
    size_t m_last = 0;
    std::array<Function, 3> m_functions {};
    std::vector<const char *> m_names;
};

// A row to rank: its group, the value it is ranked by, and where it stands in the rows.
struct Ranked
{
    int group;
    double key;
    int row;
};

// Ranks the entries within their groups by key, equal keys sharing the rank (1, 1, 3), and
// hands each row its rank.
template <typename Take> void rank(std::vector<PlaceRow> &rows, std::vector<Ranked> entries, Take take)
{
    std::sort(entries.begin(), entries.end(),
              [](const Ranked &a, const Ranked &b) { return a.group != b.group ? a.group < b.group : a.key < b.key; });
    qint64 position = 0;
    qint64 shared = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Ranked &entry = entries[i];
        const bool sameGroup = i > 0 && entries[i - 1].group == entry.group;
        position = sameGroup ? position + 1 : 1;
        if (!sameGroup || entries[i - 1].key != entry.key)
            shared = position;
        take(rows[size_t(entry.row)], shared);
    }
}

// Groups named by their texts, numbered as first seen. Rows of one group mostly follow each
// other, so the group of the row before is tried first, without a look-up.
class Groups
{
public:
    int Of(QByteArrayView a, QByteArrayView b, QByteArrayView c = {})
    {
        m_key.clear();
        m_key.append(a).append('\x1f').append(b).append('\x1f').append(c);
        if (m_lastNumber >= 0 && m_key == m_lastKey)
            return m_lastNumber;
        const auto known = m_numbers.constFind(m_key);
        int number = 0;
        if (known != m_numbers.constEnd()) {
            number = known.value();
        } else {
            number = int(m_numbers.size());
            m_numbers.insert(m_key, number);
        }
        m_lastKey = m_key;
        m_lastNumber = number;
        return number;
    }

private:
    QHash<QByteArray, int> m_numbers;
    QByteArray m_key;   // reused for every row
    QByteArray m_lastKey;
    int m_lastNumber = -1;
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
        rows.push_back({read.Integer(0), races.Of(read.Text(1), read.Text(2)),
                        ageClass.isEmpty() ? -1 : classes.Of(read.Text(1), read.Text(2), ageClass),
                        startsWithDigit(time) ? seconds(time) : -1, read.Text(5).toByteArray(),
                        read.Text(6).toByteArray()});
    }

    if (fromTime) {
        // A finisher has a time; a row whose place is a mark ("DSQ") is none, even with a time.
        std::vector<Ranked> finishers;
        finishers.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const QByteArrayView place = QByteArrayView(rows[i].place).trimmed();
            if (rows[i].seconds >= 0 && (place.isEmpty() || startsWithDigit(place)))
                finishers.push_back({rows[i].race, rows[i].seconds, int(i)});
        }
        rank(rows, std::move(finishers), [](PlaceRow &row, qint64 place) {
            if (!QByteArrayView(row.place).trimmed().isEmpty())
                return;
            row.place = QByteArray::number(place);
            row.changed = true;
        });
    }
    if (ageClassPlaces) {
        std::vector<Ranked> placed;
        placed.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const QByteArrayView place = QByteArrayView(rows[i].place).trimmed();
            if (rows[i].ageClass >= 0 && startsWithDigit(place))
                placed.push_back({rows[i].ageClass, leadingNumber(place), int(i)});
        }
        rank(rows, std::move(placed), [](PlaceRow &row, qint64 place) {
            if (!QByteArrayView(row.akPlace).trimmed().isEmpty())
                return;
            row.akPlace = QByteArray::number(place);
            row.changed = true;
        });
    }

    if (std::none_of(rows.begin(), rows.end(), [](const PlaceRow &row) { return row.changed; }))
        return;
    WorkedOut workedOut(handle, rows);
    Statement write(
        handle,
        "UPDATE RaceRecords SET Platz = lb_worked_out_place(rowid), AKPlatz = lb_worked_out_ak_place(rowid) "
        "WHERE rowid > ?1 AND lb_worked_out_changed(rowid)");
    write.Bind(1, lastRowBefore);
    write.Step();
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
