#pragma once
// The stored certificate report "RpUrkundeA4": one A4 page "Page1" whose data band prints
// once per row of the custom data connection, so every row gives one page.
//
// Print region "Region1": 6 mm from the left, 5 mm from the top, 200 mm x 287 mm. Its
// body-header band "Band1" has no height; the data band "DBDetail" fills the region (287 mm)
// and reads the data view "DVSituation" (one text field "FieldName", width 30, not printed).
// The components lie relative to the band origin, the region's top-left corner. Their
// positions, widths, fonts and alignments are those of the design (store/ElementTable.h)
// until a command applies the template (PageLayout.h).

#include <QString>
#include <memory>

class RaveReport;

namespace UrkundeReport {

inline const QString ReportName = QStringLiteral("RpUrkundeA4");
inline const QString PageName = QStringLiteral("Page1");
inline const QString BackgroundName = QStringLiteral("BPBackground");
// The QR code element: placed by the template's extras, none (no width) without them.
inline const QString QrCodeName = QStringLiteral("QRCode");
inline const QString QrCodeParameter = QStringLiteral("QR");

constexpr int PaperCodeA4 = 9;
constexpr double RegionLeftMm = 6.0, RegionTopMm = 5.0;
constexpr double RegionWidthMm = 200.0, RegionHeightMm = 287.0;
constexpr double MemoHeightInches = 2.0;   // DMResults, 50.8 mm

// Height of a one-line text box for a font size in points: the line height of the face.
double TextHeightInches(int fontSizePt);

// Builds the report with its page, region offset and the eleven components.
std::unique_ptr<RaveReport> Make();

}   // namespace UrkundeReport
