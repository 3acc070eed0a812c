/*
 * Collects editor warnings by filling the draft's contents for each preview athlete and checking
 * the results. Neither function changes the draft, so the warnings reflect its last SetRows.
 */
#include "certificate/EditorChecks.h"

#include "certificate/ExtraPlaceholders.h"
#include "certificate/GlyphCheck.h"
#include "certificate/PreviewAthletes.h"

namespace EditorChecks {

QStringList GlyphWarnings(const DraftPage &draft, int row, const PreviewAthletes &athletes, int limit)
{
    GlyphCheck::Collector glyphs;
    if (athletes.Count() == 0)
        glyphs.Check(QStringLiteral("-"), draft.Text(row, nullptr));
    // The limit is tested between athletes, so one text may overshoot it: 19 warnings plus 3 from
    // the next text make 22, which mid() cuts back to 20.
    for (int i = 0; i < athletes.Count() && glyphs.Warnings().size() < limit; ++i)
        glyphs.Check(athletes.Value(i, QStringLiteral("AthleteID")), draft.Text(row, &athletes.At(i).row));
    return glyphs.Warnings().mid(0, limit);
}

QStringList QrWarnings(const DraftPage &draft, const PreviewAthletes &athletes, const QString &resultsUrl)
{
    const QrElement &qr = draft.Qr();
    if (!qr.Drawn())
        return {};
    const QString content = qr.content.trimmed();
    // A missing address is reported alone, before any size is measured.
    if (resultsUrl.trimmed().isEmpty()
        && content.contains(QLatin1Char('[') + ExtraPlaceholders::ResultsPagePlaceholder + QLatin1Char(']'),
                            Qt::CaseInsensitive))
        return {NoAddressText};
    // Any secret gives a code of the same length.
    ExtraPlaceholders extras;
    extras.Set(QByteArray(32, '\0'), resultsUrl);
    // Starting with all columns empty gives a content to measure even without athletes.
    QString longest = extras.Fill(content, [](const QString &) { return QString(); });
    for (int i = 0; i < athletes.Count(); ++i) {
        const ResultRow &row = athletes.At(i).row;
        const QString filled = extras.Fill(content, [&row](const QString &column) { return row.value(column); });
        // Length counts in UTF-8 bytes, not characters: "Müller" has 6 characters but 7 bytes.
        if (filled.toUtf8().size() > longest.toUtf8().size())
            longest = filled;
    }
    const QString problem = qr.SizeProblem(longest);
    return problem.isEmpty() ? QStringList() : QStringList {problem};
}

}   // namespace EditorChecks
