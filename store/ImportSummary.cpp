/*
 * Puts the counts, problems and warnings of an import into German text. Report joins Text,
 * ColumnsText and the warnings line by line, and Text takes its bracketed part from
 * SkippedReasons. A set error replaces all of it: Text and Report then return the error alone.
 */
#include "store/ImportSummary.h"

#include <QStringList>

QString ImportSummary::SkippedReasons() const
{
    QStringList reasons;
    const int listed = qMin<int>(int(problems.size()), MaxListedProblems);
    for (int i = 0; i < listed; ++i)
        reasons << QStringLiteral("Zeile %1: %2").arg(problems[size_t(i)].line).arg(problems[size_t(i)].reason);
    // With 8 problems, five are named with their lines and this adds "3 weitere Zeilen nicht
    // lesbar".
    if (int(problems.size()) > listed)
        reasons << QStringLiteral("%1 weitere Zeilen nicht lesbar").arg(int(problems.size()) - listed);
    if (withoutTime > 0)
        reasons << QStringLiteral("%1 ohne Zeit").arg(withoutTime);
    if (withoutPlace > 0)
        reasons << QStringLiteral("%1 ohne Platz").arg(withoutPlace);
    return reasons.join(QStringLiteral("; "));
}

QString ImportSummary::Text() const
{
    if (!Ok())
        return error;
    QString text = dryRun
        ? QStringLiteral("Probelauf: %1 Teilnehmer würden importiert, nichts wurde geschrieben").arg(imported)
        : QStringLiteral("%1 Teilnehmer importiert").arg(imported);
    // Skipped() adds up the same three counts that SkippedReasons describes, so the brackets are
    // not empty here. The reasons are inserted last, so a "%1" within them is not replaced.
    if (Skipped() > 0)
        text += QStringLiteral(", %1 übersprungen (%2)").arg(Skipped()).arg(SkippedReasons());
    return text;
}

QString ImportSummary::ColumnsText() const
{
    QStringList uses;
    for (const ImportColumnUse &use : columns) {
        // One call with both values, so a "%1" or "%2" in the file's header stays as written.
        QString text = QStringLiteral("%1 ← „%2“").arg(ImportFields::Label(use.field), use.header);
        if (!use.passedOver.isEmpty())
            text += QStringLiteral(" (nicht „%1“)").arg(use.passedOver);
        uses << text;
    }
    return QStringLiteral("Spalten: ") + uses.join(QStringLiteral(", "));
}

QString ImportSummary::Report() const
{
    if (!Ok())
        return error;
    QStringList lines {Text()};
    if (!columns.empty())
        lines << ColumnsText();
    for (const QString &warning : warnings)
        lines << QStringLiteral("Warnung: ") + warning;
    return lines.join(u'\n');
}
