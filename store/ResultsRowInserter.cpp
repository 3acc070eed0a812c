#include "store/ResultsRowInserter.h"

#include "store/AbsDatabase.h"

#include <cstring>
#include <sqlite3.h>

namespace {
// The INSERT of the fifteen columns, the values bound as ?1 .. ?15; TagDD and JahrYY from ?15
// (Datum) when asked, as the derivation step would write them.
QByteArray insertText(bool deriveDayAndYear)
{
    QByteArray columns;
    QByteArray values;
    int marker = 0;
    for (const QString &column : RaceRecords::InsertColumns()) {
        if (marker > 0) {
            columns += ", ";
            values += ',';
        }
        columns += column.toLatin1();
        values += '?' + QByteArray::number(++marker);
    }
    if (deriveDayAndYear) {
        columns += ", TagDD, JahrYY";
        values += ", substr(?15, 1, 2), substr(?15, LENGTH(?15)-1, 2)";
    }
    return "INSERT INTO RaceRecords (" + columns + ") VALUES (" + values + ')';
}
}   // namespace

ResultsRowInserter::ResultsRowInserter(ABSDatabase &database, bool deriveDayAndYear)
    : m_database(database), m_handle(database.Handle()), m_deriveDayAndYear(deriveDayAndYear),
      // Stateless: half a surrogate pair at the end of a value becomes a replacement character,
      // as for every other value the program binds, and nothing carries over to the next value.
      m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
{
    const QByteArray sql = insertText(deriveDayAndYear);
    if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        fail();
}

ResultsRowInserter::~ResultsRowInserter()
{
    sqlite3_finalize(m_statement);
}

EABSError ResultsRowInserter::failure() const
{
    return EABSError(m_database.errorText(QString::fromUtf8(sqlite3_errmsg(m_handle))));
}

void ResultsRowInserter::fail() const
{
    throw failure();
}

qsizetype ResultsRowInserter::append(qsizetype at, const QString &text)
{
    char *begin = m_bytes.data() + at;
    char *end = m_encoder.appendToBuffer(begin, text);
    return end - m_bytes.constData();
}

qsizetype ResultsRowInserter::appendWithoutNul(qsizetype at, const QString &text)
{
    // A NUL character is dropped before encoding, so that the characters on both sides of it
    // are encoded as the neighbours they then are.
    QString without = text;
    without.remove(QChar(0));
    return append(at, without);
}

void ResultsRowInserter::Insert(const RaceRecords::RowValues &row, const QString &raceId)
{
    // Room for every value at three bytes a character. The values are bound where they lie,
    // without SQLite copying them, so the buffer stays as it is until the row is written.
    qsizetype room = raceId.size() * 3 + 1;
    for (size_t c = 1; c < row.size(); ++c)
        room += row[c].size() * 3;
    if (m_bytes.size() < room)
        m_bytes.resize(room);
    m_bounds[0] = 0;
    for (size_t c = 0; c < row.size(); ++c)
        m_bounds[c + 1] = append(m_bounds[c], c == 0 ? raceId : row[c]);
    // UTF-8 writes a NUL character as a zero byte, and nothing else as one.
    if (std::memchr(m_bytes.constData(), 0, size_t(m_bounds[row.size()]))) {
        for (size_t c = 0; c < row.size(); ++c)
            m_bounds[c + 1] = appendWithoutNul(m_bounds[c], c == 0 ? raceId : row[c]);
    }
    const char *bytes = m_bytes.constData();
    for (size_t c = 0; c < row.size(); ++c) {
        if (sqlite3_bind_text64(m_statement, int(c + 1), bytes + m_bounds[c],
                                sqlite3_uint64(m_bounds[c + 1] - m_bounds[c]), SQLITE_STATIC, SQLITE_UTF8)
            != SQLITE_OK)
            fail();
    }
    if (sqlite3_step(m_statement) != SQLITE_DONE) {
        const EABSError error = failure();
        sqlite3_reset(m_statement);
        throw error;
    }
    sqlite3_reset(m_statement);
}
