#pragma once
// The athletes of a results file in print order, read once for the template editor's page
// view and overflow check: the values of every column of the print-order query, by name.
//
// The file is read on a connection of its own, which is closed again at once, so a print
// run or a job that uses the program's results connection meanwhile is not disturbed.

#include "store/ResultRow.h"

#include <QString>
#include <QStringList>
#include <vector>

class PreviewAthletes
{
public:
    struct Athlete
    {
        QString label;   // "Vorname Name (AthleteID)", what the user looks for
        ResultRow row;
    };

    // Reads the athletes; false (and none) when the file cannot be opened or holds no row.
    // Errors are not raised: Error() tells what went wrong.
    bool Read(const QString &resultsPath);
    void Clear();

    int Count() const { return int(m_athletes.size()); }
    const Athlete &At(int index) const { return m_athletes[size_t(index)]; }
    QStringList Columns() const;
    QString Error() const { return m_error; }
    // The file read last (empty after Clear).
    QString FileName() const { return m_fileName; }

    // A column's value for an athlete, the column named without regard to case (empty when
    // there is no such column).
    QString Value(int index, const QString &column) const;

private:
    QString m_fileName;
    QString m_error;
    std::vector<Athlete> m_athletes;
};
