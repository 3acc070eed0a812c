/*
 * Measures how the athletes' texts fit the element boxes and counts those shrunk, broken or left
 * empty. Check works out the box edge of a row, then compares a key of the row's inputs with the
 * stored one and measures the texts again when they differ. Result, key and list of vanished
 * athletes are kept per row and have to change together, because a reused row still adds its old
 * list to the certificate count. Hint words the counts of one row.
 */
#include "certificate/OverflowCheck.h"

#include "certificate/PreviewAthletes.h"
#include "certificate/TextFit.h"

#include <QtMath>
#include <algorithm>

namespace {

constexpr double SheetWidthMm = 210.0;

// Everything the measuring of a row depends on, as one text.
QString keyOf(const RecordedItem &item, const TemplateElement &row, const PreviewAthletes &athletes,
              Placeholders::EmptyValues empty)
{
    // 17 significant digits keep any two different doubles apart, so the smallest move of a box
    // changes the key. The style flags are packed into one number: bold and underline give 1 + 4 =
    // 5. The separator keeps neighbouring fields from running together, as "1", "12" and "11", "2"
    // would.
    return QStringList({QString::number(int(item.kind)), QString::number(item.left, 'g', 17),
                        QString::number(item.top, 'g', 17), QString::number(item.width, 'g', 17),
                        QString::number(item.height, 'g', 17), item.fontName, QString::number(item.fontSize),
                        QString::number(int(item.bold) | int(item.italic) << 1 | int(item.underline) << 2),
                        QString::number(int(item.justify)), row.visible ? QStringLiteral("Y") : QStringLiteral("N"),
                        row.contents, athletes.FileName(), QString::number(athletes.Count()),
                        QString::number(int(empty))})
        .join(QChar(0x1F));
}

}   // namespace

QString ElementOverflow::Hint() const
{
    QStringList parts;
    // The share is rounded down, so 0.615 shows as 61 and the hint does not overstate the size.
    if (shrunk > 0)
        parts << QStringLiteral("%1 Teilnehmer verkleinert (bis %2 %)").arg(shrunk).arg(qFloor(smallest * 100));
    if (broken > 0)
        parts << (shrunk > 0 ? QStringLiteral("%1 umbrochen") : QStringLiteral("%1 Teilnehmer umbrochen")).arg(broken);
    if (vanished > 0)
        parts << QStringLiteral("%1 Teilnehmer ohne Text (leerer Platzhalter)").arg(vanished);
    QString hint = parts.join(QStringLiteral(", "));
    if (boxLeavesSheet) {
        if (!hint.isEmpty())
            hint += QLatin1Char('\n');
        hint += QStringLiteral("Das Feld reicht über den Blattrand (X + L = %1 mm)").arg(boxRightMm);
    }
    return hint;
}

const OverflowCheck::Result &OverflowCheck::Check(const DraftPage &draft, const PreviewAthletes &athletes)
{
    // The draft must have its layout by now, even when there are no athletes.
    const RecordedLayout &layout = *draft.Layout();
    for (int row = 0; row < TextElementCount; ++row) {
        const TemplateElement &values = draft.Rows()[size_t(row)];
        ElementOverflow overflow;
        bool okX = false, okL = false;
        const double x = values.x.trimmed().toDouble(&okX), l = values.l.trimmed().toDouble(&okL);
        overflow.boxRightMm = x + l;
        // Both fields must be numbers, since a failed conversion gives 0 and would pass for a
        // position. X 150 and L 70 give 220 and are flagged; exactly 210 is not.
        overflow.boxLeavesSheet = okX && okL && x + l > SheetWidthMm;

        const int item = draft.ItemOfRow(row);
        // A row without an item in the layout has nothing to measure. Its empty key matches no
        // real one, so the row is measured when an item appears, and its emptied list adds nothing
        // to the certificate count.
        if (item < 0) {
            m_result[size_t(row)] = overflow;
            m_keys[size_t(row)].clear();
            m_vanishedAthletes[size_t(row)].clear();
            continue;
        }
        const RecordedItem &recorded = layout.items[size_t(item)];
        const QString key = keyOf(recorded, values, athletes, draft.EmptyValues()[size_t(row)]);
        // X and L as typed are not part of the key, so the box fields are refreshed even when the
        // measured counts are kept.
        if (key == m_keys[size_t(row)]) {
            m_result[size_t(row)].boxRightMm = overflow.boxRightMm;
            m_result[size_t(row)].boxLeavesSheet = overflow.boxLeavesSheet;
            continue;
        }
        // Many athletes print the same text (the race, the event): each text is measured once.
        QHash<QString, TextFitting> measured;
        double smallestAny = 2.0;
        const QString content = draft.Text(row, nullptr);
        std::vector<int> &vanished = m_vanishedAthletes[size_t(row)];
        vanished.clear();
        for (int a = 0; a < athletes.Count(); ++a) {
            const QString text = draft.Text(row, &athletes.At(a).row);
            if (text.isEmpty()) {
                // An empty text is not fitted. It counts as vanished only if the rule says so,
                // given the row's content taken without an athlete.
                if (EmptyValueRules::Vanished(content, text))
                    vanished.push_back(a);
                continue;
            }
            // The cache saves measuring, not counting: three athletes with the same shrunk text
            // still add 3.
            auto found = measured.constFind(text);
            if (found == measured.constEnd())
                found = measured.insert(text,
                                        TextFit::Fit(recorded, text, layout.paperWidth, layout.paperHeight, &m_fonts));
            const TextFitting &fit = *found;
            if (fit.fits)
                continue;
            // Broken is tested first, so a text both broken and shrunk counts as broken alone and
            // leaves the smallest one-line share untouched.
            if (fit.broken())
                ++overflow.broken;
            else if (fit.shrunk()) {
                ++overflow.shrunk;
                overflow.smallest = std::min(overflow.smallest, fit.scale());
            }
            // The one drawn smallest; of equals, a broken text before one on one line.
            const double rank = fit.scale() - (fit.broken() ? 1.0 : 0.0);
            // The strict comparison keeps the first athlete on a tie. A text that is broken but
            // not shrunk is passed over here.
            if (fit.shrunk() && rank < smallestAny) {
                smallestAny = rank;
                overflow.longest = a;
            }
        }
        overflow.vanished = int(vanished.size());
        m_result[size_t(row)] = overflow;
        m_keys[size_t(row)] = key;
    }
    // Merges the rows' lists so that an athlete counts once however many elements vanish: lists 2,
    // 5 and 5 give two certificates.
    std::vector<bool> anyVanished(size_t(athletes.Count()), false);
    for (const std::vector<int> &rowAthletes : m_vanishedAthletes)
        for (const int a : rowAthletes)
            if (a >= 0 && a < athletes.Count())
                anyVanished[size_t(a)] = true;
    m_vanishedCertificates = int(std::count(anyVanished.begin(), anyVanished.end(), true));
    return m_result;
}
