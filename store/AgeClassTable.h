#pragma once
// The table of age classes that an import computes a class from, with the birth year and
// the sex of a row: lines "Code;Geschlecht;von;bis" (an age from-to in years reached in the
// event's calendar year; "bis" empty for no upper bound). The German athletics classes are
// the preset; the organiser's own table is kept in the settings group "Altersklassen".

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class Sex {
    Unknown,
    Male,
    Female
};

struct AgeClassLine
{
    QString code;   // "M35"
    Sex sex = Sex::Unknown;
    int from = 0;
    int to = -1;   // -1: no upper bound
};

class AgeClassTable
{
public:
    // The German athletics classes: MU8/WU8 (7 and younger) .. U20, Männer/Frauen (20-29),
    // M30/W30 .. M85/W85 in five-year steps, M90/W90 for 90 and older.
    static AgeClassTable Preset();

    // Reads lines "Code;Geschlecht;von;bis"; empty lines and lines starting with '#' are
    // skipped. On a line that does not fit, error holds the German reason and the table is
    // empty.
    static AgeClassTable Parse(const QString &text, QString *error);
    // The table of the settings group "Altersklassen", the preset when none is stored (or a
    // stored one does not read).
    static AgeClassTable FromSettings();
    // Stores the table's lines in the settings group "Altersklassen".
    void Store() const;

    // The lines as "Code;Geschlecht;von;bis", one per line.
    QString Text() const;
    const std::vector<AgeClassLine> &Lines() const { return m_lines; }
    bool Empty() const { return m_lines.empty(); }

    // The code of the first line for sex and age; empty when none fits.
    QString ClassFor(Sex sex, int age) const;

private:
    std::vector<AgeClassLine> m_lines;
};

namespace AgeClasses {

// m, w, M, W, männlich, weiblich, male, female (any case); Unknown for any other text.
Sex SexFrom(const QString &text);
// The birth year of "1987", "87" (the century that keeps the athlete not older than 100 in
// eventYear), "12.03.1987", "1987-03-12"; nothing for any other text.
std::optional<int> BirthYearFrom(const QString &text, int eventYear);

}   // namespace AgeClasses
