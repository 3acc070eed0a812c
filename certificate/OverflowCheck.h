#pragma once
// Which texts of the template must be drawn smaller or broken for some athletes, and which
// element boxes reach past the sheet: the warnings of the template editor's element list.
//
// Each element is measured with the renderer's own fit (TextFit.h) for every athlete's text.
// An element whose values and athletes did not change since the last check is not measured
// again, so a change on the editor's card costs the measuring of one element.

#include "certificate/DraftPage.h"
#include "certificate/TextFit.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

class PreviewAthletes;

struct ElementOverflow
{
    int shrunk = 0;          // athletes whose text is drawn smaller on one line
    int broken = 0;          // athletes whose text is broken into two lines
    double smallest = 1.0;   // the smallest share of the design size on one line
    int longest = -1;        // the athlete whose text is drawn smallest, or -1
    double boxRightMm = 0;   // X + L
    bool boxLeavesSheet = false;
    int vanished = 0;   // athletes for whom the text prints nothing because a value is empty

    bool Any() const { return shrunk > 0 || broken > 0 || boxLeavesSheet || vanished > 0; }
    // "3 Teilnehmer verkleinert (bis 61 %), 1 umbrochen"; the box past the sheet on its own
    // line; empty when there is nothing to say.
    QString Hint() const;
};

class OverflowCheck
{
public:
    using Result = std::array<ElementOverflow, TextElementCount>;

    // Checks the draft's text rows for every athlete (with none, only the boxes).
    const Result &Check(const DraftPage &draft, const PreviewAthletes &athletes);
    const Result &Last() const { return m_result; }
    // The athletes were read again: the next check measures every row anew (their values may
    // have changed while their file and count stayed the same).
    void Forget() { m_keys = {}; }
    // The athletes (certificates) of the last check on which some element prints nothing
    // because of an empty value.
    int VanishedCertificates() const { return m_vanishedCertificates; }

private:
    Result m_result;
    std::array<QString, TextElementCount> m_keys;   // what each row's result was measured from
    std::array<std::vector<int>, TextElementCount> m_vanishedAthletes;
    int m_vanishedCertificates = 0;
    TextFit::FontCache m_fonts;
};
