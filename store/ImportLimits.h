#pragma once
// How much a file to import may make of itself, counted over the whole file: a few bytes of a
// workbook can stand for millions of rows (repeats), one long text used by every cell (shared
// strings, entities) or gigabytes of XML (compression). The readers count what they make here
// and stop at the first limit passed; Reason() then says which, in German.

#include "store/ImportTable.h"

#include <QString>

class ImportLimits
{
public:
    static constexpr qint64 MaxRows = 1000000;
    static constexpr qint64 MaxCells = 20000000;
    // Text of all cells together: at most MaxCharacters, and at most BaseCharacters plus
    // CharactersPerByte for each byte of the file, which no real file comes near, while a
    // few bytes that stand for gigabytes of text (one long shared string in every cell)
    // stop early.
    static constexpr qint64 MaxCharacters = 200000000;
    static constexpr qint64 BaseCharacters = 16000000;
    static constexpr qint64 CharactersPerByte = 64;
    static constexpr qint64 MaxRecordCharacters = 1000000;   // text of one row
    static constexpr qint64 MaxSharedStrings = 2000000;
    static constexpr qint64 MaxSharedCharacters = 32000000;
    static constexpr qint64 MaxInflatedBytes = qint64(1) << 30;   // XML unpacked from the archive
    static constexpr int MaxXmlDepth = 256;

    // The size of the file in bytes, for the limit of all text.
    void SetFileSize(qint64 bytes);

    // Each returns false once the limit is passed (and from then on).
    bool CountRecord(const ImportRecord &record);
    // Text made while one cell or row is read, before it becomes a record.
    bool CountRowText(qint64 characters);
    bool CountSharedString(qint64 characters);
    bool CountInflated(qint64 bytes);
    // A member that says it unpacks to bytes: refused at once where that passes the limit.
    bool FitsInflated(qint64 bytes);
    // A row number past what the program counts ("Zeile 2.147.483.648").
    bool RowNumberTooLarge();
    bool XmlTooDeep();

    bool Exceeded() const { return !m_reason.isEmpty(); }
    // Completes "Die Datei „x“ ...": "würde mehr als 1.000.000 Zeilen ergeben."
    const QString &Reason() const { return m_reason; }
    // A new row begins: CountRowText starts from nothing.
    void StartRow() { m_rowText = 0; }

private:
    bool fail(QString reason);

    qint64 m_rows = 0;
    qint64 m_cells = 0;
    qint64 m_characters = 0;
    qint64 m_maxCharacters = MaxCharacters;
    qint64 m_rowText = 0;
    qint64 m_sharedStrings = 0;
    qint64 m_sharedCharacters = 0;
    qint64 m_inflated = 0;
    QString m_reason;
};
