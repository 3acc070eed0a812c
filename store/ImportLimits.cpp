/*
 * Keeps running totals of what an import produces and turns the first total that passes its limit
 * into a German reason. The counting methods share one latch: once m_reason is set, each of them
 * returns false without counting further. Totals are added before they are compared, so a total
 * equal to its limit still passes. CountRowText measures a single row and depends on StartRow
 * being called between rows.
 */
#include "store/ImportLimits.h"

#include <QLocale>
#include <limits>

namespace {
QString number(qint64 n)
{
    return QLocale(QLocale::German).toString(n);
}
}   // namespace

bool ImportLimits::fail(QString reason)
{
    // RowNumberTooLarge and XmlTooDeep come here without asking Exceeded(), so this test is what
    // keeps an earlier reason in place.
    if (m_reason.isEmpty())
        m_reason = std::move(reason);
    return false;
}

void ImportLimits::SetFileSize(qint64 bytes)
{
    // A negative size counts as 0. A file of 1,000 bytes may give 16,000,000 + 64,000 = 16,064,000
    // characters; from 2,875,000 bytes on, MaxCharacters is the limit.
    m_maxCharacters = qMin(MaxCharacters, BaseCharacters + CharactersPerByte * qMax(qint64(0), bytes));
}

bool ImportLimits::CountRecord(const ImportRecord &record)
{
    if (Exceeded())
        return false;
    if (++m_rows > MaxRows)
        return fail(QStringLiteral("würde mehr als %1 Zeilen ergeben.").arg(number(MaxRows)));
    m_cells += record.cells.size();
    if (m_cells > MaxCells)
        return fail(QStringLiteral("würde mehr als %1 Zellen ergeben.").arg(number(MaxCells)));
    qint64 characters = 0;
    for (const QString &cell : record.cells)
        characters += cell.size();
    if (characters > MaxRecordCharacters)
        return fail(QStringLiteral("hat in Zeile %1 mehr als %2 Zeichen Text.")
                        .arg(number(record.line), number(MaxRecordCharacters)));
    // The row's own limit is tested before this, so an overlong row is reported with its line
    // number instead of as a total.
    m_characters += characters;
    if (m_characters > m_maxCharacters)
        return fail(QStringLiteral("würde mehr als %1 Zeichen Text ergeben.").arg(number(m_maxCharacters)));
    return true;
}

bool ImportLimits::CountRowText(qint64 characters)
{
    if (Exceeded())
        return false;
    m_rowText += characters;
    if (m_rowText > MaxRecordCharacters)
        return fail(
            QStringLiteral("würde in einer Zeile mehr als %1 Zeichen Text ergeben.").arg(number(MaxRecordCharacters)));
    return true;
}

bool ImportLimits::CountSharedString(qint64 characters)
{
    if (Exceeded())
        return false;
    if (++m_sharedStrings > MaxSharedStrings)
        return fail(QStringLiteral("hat mehr als %1 gemeinsam genutzte Texte.").arg(number(MaxSharedStrings)));
    m_sharedCharacters += characters;
    if (m_sharedCharacters > MaxSharedCharacters)
        return fail(
            QStringLiteral("hat mehr als %1 Zeichen gemeinsam genutzter Texte.").arg(number(MaxSharedCharacters)));
    return true;
}

bool ImportLimits::CountInflated(qint64 bytes)
{
    if (Exceeded())
        return false;
    m_inflated += bytes;
    if (m_inflated > MaxInflatedBytes)
        return fail(QStringLiteral("würde entpackt mehr als %1 MB ergeben.").arg(number(MaxInflatedBytes >> 20)));
    return true;
}

bool ImportLimits::FitsInflated(qint64 bytes)
{
    if (Exceeded())
        return false;
    // A size that fits is only compared, m_inflated stays as it is. One that does not fit goes
    // through CountInflated, which sets the reason.
    if (bytes > MaxInflatedBytes - m_inflated)
        return CountInflated(bytes);
    return true;
}

bool ImportLimits::RowNumberTooLarge()
{
    return fail(QStringLiteral("hat Zeilennummern über %1.").arg(number(std::numeric_limits<int>::max())));
}

bool ImportLimits::XmlTooDeep()
{
    return fail(QStringLiteral("ist mehr als %1 Ebenen tief verschachtelt.").arg(MaxXmlDepth));
}
