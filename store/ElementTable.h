#pragma once
// The ten text elements of a certificate, in one table: each element's name, the report
// parameter that prints it, whether it prints as a memo, how the row fill makes its text,
// its design in the stored report (font, alignment, colour, place) and its defaults in the
// template catalogue. The report design, the page layout, the row fill and the template
// store all read this table.

#include <array>
#include <cstddef>

// Rows of the template catalogue, in their fixed order: the ten text elements, then the
// background picture.
enum ElementIndex {
    ElDTUrkunde = 0,
    ElDTEvent,
    ElDTSubEvent,
    ElDSp0,
    ElDSp1,
    ElDSp2,
    ElDSp3,
    ElDMResults,
    ElDTFooterL,
    ElDTFooterR,
    ElBGFile,
    ElementCount
};
constexpr int TextElementCount = 10;

namespace ElementTable {

// Horizontal alignment of an element in the report design.
enum class Align {
    Left,
    Center,
    Right
};

struct Element
{
    ElementIndex index;
    const char *name;        // element name in Textfields and component name in the report
    const char *parameter;   // the report parameter its component prints
    bool memo;               // printed as a memo (several lines) rather than one line
    bool title;              // filled by the title rule; the others from the athlete's row
    int pageOrder;           // place of its component on the report page (drawn in this order)
    int fillOrder;           // place in the row fill

    // The stored report's design, in force until a command applies the template: face,
    // size in points, bold, alignment, Windows colour value, and left, PosY and width in mm.
    const char *designFont;
    int designSize;
    bool designBold;
    Align designAlign;
    int designColour;
    double designX, designY, designWidth;

    // Defaults of the template catalogue (texts as the editor shows them, UTF-8).
    const char *contents;
    const char *x, *y, *width;
    const char *fontName, *fontSize;
    const char *fkuz;     // "FK.Z": bold, italic, underlined, centred
    const char *colour;   // Farbe, 0x00BBGGRR as decimal
    const char *hint;     // shown in the editor only
};

constexpr int Navy = 0x800000;   // Windows colour value of navy (blue 128)

// In catalogue order: Elements[i].index == i.
inline constexpr std::array<Element, TextElementCount> Elements = {{
    {ElDTUrkunde, "DTUrkunde", "DTUrkunde",   false,   true, 9,      0,         "Arial",
     72,          true,        Align::Center, Navy,    0,    60,     210,       "Urkunde",
     "0",         "60",        "210",         "Arial", "96", "FK.Z", "6790488", "Text \"Urkunde\""},
    {ElDTEvent, "DTEvent", "PDTEvent",    false,   false, 1,      1,         "Arial",
     20,        true,      Align::Center, Navy,    0,     108,    210,       "[Wettkampf]",
     "0",       "108",     "210",         "Arial", "42",  "FK.Z", "6790488", "Bezeichner des Wettkampfs"},
    {ElDTSubEvent, "DTSubEvent", "PDTSubEvent", false,   false, 2,      2,   "Arial",
     14,           true,         Align::Center, Navy,    0,     128,    210, "[Lauf]",
     "0",          "128",        "210",         "Arial", "36",  "FK.Z", "0", "Bezeichner des Wettbewerbs"},
    {ElDSp0, "DSp0", "DSp0",        false,   false, 3,      3,   "Arial",
     14,     false,  Align::Center, 0,       0,     156,    210, "[Vorname] [Name]",
     "0",    "156",  "210",         "Arial", "28",  "FK.Z", "0", "Name, Staffel- Bezeichner, ..."},
    {ElDSp1, "DSp1", "DSp1",        false,   false, 0,      4,   "Arial",
     22,     true,   Align::Center, 0,       0,     168,    210, "[Verein]",
     "0",    "168",  "210",         "Arial", "22",  ".K.Z", "0", "Nation, Verein, Team, ..."},
    {ElDSp2, "DSp2", "DSp2",        false,   false, 4,      5,   "Arial",
     14,     false,  Align::Center, 0,       60,    200,    210, "[Leistung]",
     "60",   "200",  "210",         "Arial", "32",  "F...", "0", "Zeit, Weite, Höhe, Strecke ..."},
    {ElDSp3, "DSp3", "DSp3",        false,   false, 5,      6,   "Arial",
     20,     false,  Align::Center, 0,       60,    178,    50,  "[Platz]. Platz",
     "60",   "178",  "50",          "Arial", "28",  "FK.Z", "0", "Platzierungs- Bezeichner"},
    {ElDMResults, "DMResults", "DMResults", true,
     false,       6,           9,           "Courier New",
     11,          true,        Align::Left, 0,
     120,         181,         80,          "(AK [AK]: [AKPlatz]. Platz)",
     "120",       "181",       "210",       "Arial",
     "16",        "....",      "0",         "Einzelheiten, auch mehrzeilig (z.B. Mehrkampf, Staffel, ...)"},
    {ElDTFooterL, "DTFooterL", "DTFooterL", false,   false, 7,      7,   "Arial",
     12,          false,       Align::Left, 0,       10,    287,    90,  "LG Lindenhain 1978 e.V.",
     "10",        "287",       "90",        "Arial", "16",  ".K..", "0", "Name, Ort des Veranstalters"},
    {ElDTFooterR, "DTFooterR", "DTFooterR",  false,   false, 8,      8,   "Arial",
     12,          false,       Align::Right, 0,       135,   282,    65,  "[Datum]",
     "135",       "282",       "120",        "Arial", "28",  "F...", "0", "Fußzeile, Datum"},
}};

// The elements in the order of one of the two order columns.
template <int Element::*Order> constexpr std::array<ElementIndex, TextElementCount> InOrder()
{
    std::array<ElementIndex, TextElementCount> order {};
    for (const Element &e : Elements)
        order[std::size_t(e.*Order)] = e.index;
    return order;
}

namespace detail {
constexpr bool wellFormed()
{
    for (int i = 0; i < TextElementCount; ++i) {
        if (Elements[std::size_t(i)].index != i)
            return false;
        int pages = 0, fills = 0;
        for (const Element &e : Elements) {
            pages += e.pageOrder == i;
            fills += e.fillOrder == i;
        }
        if (pages != 1 || fills != 1)
            return false;
    }
    return true;
}
}   // namespace detail
static_assert(detail::wellFormed(), "rows in catalogue order, each order column a permutation");

}   // namespace ElementTable
