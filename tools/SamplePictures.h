#pragma once
// The background pictures of the sample project, drawn at 75 dpi for an A4 page (620 x 877).

#include <QImage>
#include <QString>

namespace SamplePictures {
// "green": the sample certificate background; "blank": the plain fallback background.
// Returns a null image for an unknown name.
QImage draw(const QString &name);
}   // namespace SamplePictures
