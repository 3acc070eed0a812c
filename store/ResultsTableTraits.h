#pragma once
// What the columns of a results file's RaceRecords table do to the values an import writes,
// read from the table's declaration: whether a text stays the text it was bound as, and
// whether comparisons of it go by its bytes. Only then may an import work out the values that
// statements over the written rows would give (TagDD and JahrYY from Datum, race identifiers
// per distinct Lauf) while it writes the rows, and get the same stored values.

class ABSDatabase;

struct ResultsTableTraits
{
    // TagDD and JahrYY exist, and Datum keeps a bound text as it is.
    bool dayAndYearFromBoundDate = false;
    // Lauf keeps a bound text as it is and compares bytes; RaceID compares bytes.
    bool racesByBoundText = false;

    // Raises EABSError when the connection cannot be opened.
    static ResultsTableTraits Of(ABSDatabase &database);
};
