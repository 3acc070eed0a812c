#pragma once
// A certificate template as a value: the ten text elements with their numbers as numbers and
// their flags as booleans, the background picture, and the page layout every certificate of
// the template shares. It is read once per run and then only read: pages of many athletes
// may be made from one template on any number of threads at once (certificate/CertificatePage.h).

#include "certificate/ExtraPlaceholders.h"
#include "certificate/Placeholders.h"
#include "certificate/QrElement.h"
#include "certificate/RecordedDocument.h"
#include "store/ElementTable.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <vector>

struct CertificateElement
{
    ElementIndex index = ElDTUrkunde;
    // Whether the template has a Textfields row for it. Without one the element keeps the
    // stored report's design and prints nothing.
    bool present = false;
    bool visible = false;   // Visible holds a "Y"
    QString contents;       // Inhalt as stored
    // What an empty placeholder value does to the text (the template's extra for the element).
    Placeholders::EmptyValues empty = Placeholders::EmptyValues::EmptyText;
    double x = 0, y = 0, width = 0;   // PosX, PosY, Width in mm; PosY is the baseline, 8 mm below the top
    QString fontName;
    int fontSize = 0;   // points
    int colour = 0;     // Windows colour value 0x00BBGGRR
    bool centred = false, bold = false, italic = false, underline = false;

    // What the element prints before its placeholders are filled: empty unless visible, else
    // the contents without leading and trailing spaces and control characters.
    QString printedContents() const;
};

struct CertificateTemplate
{
    QString file;                            // the template file it was read from
    QString backgroundFile;                  // BackgroundFile of the Template row
    QString backgroundPath;                  // the picture shown: beside the template, else the fallback; empty: none
    std::shared_ptr<const QImage> picture;   // decoded from backgroundPath; none: no picture
    // The file's bytes when it is a baseline JPEG that PDF output stores as it is.
    std::shared_ptr<const QByteArray> pictureJpeg;
    std::array<CertificateElement, TextElementCount> elements = absentElements();
    QrElement qr;   // the QR code element, from the template's extras
    // "[Prüfcode]" and "[Ergebnisseite]": the project's secret and the configured address,
    // set by the run (ExtraPlaceholders::Begin) before pages are made.
    ExtraPlaceholders extras;

    // The layout of every page (background, the ten boxes and the QR code when drawn), and for
    // each of its items the element it prints (-1 for the picture, QrItem for the QR code).
    std::shared_ptr<const RecordedLayout> layout;
    std::vector<int> itemElement;
    static constexpr int QrItem = -2;

    // Reads the template file on a connection of its own, closed again before returning.
    // programFolder holds the fallback background "UrkundeLeer.jpg". Raises ELorbeerblatt:
    // EABSError with the engine's text when the file cannot be read or a value of an element
    // is no number, NotReadableText when it has no Template row, EReportError when the picture
    // cannot be decoded.
    static CertificateTemplate load(const QString &templatePath, const QString &programFolder);

    // Lays out the page from the element values and the picture; load calls it, and whoever
    // changes the values calls it again.
    void layOut();

    // The ten elements in catalogue order, none with a Textfields row.
    static std::array<CertificateElement, TextElementCount> absentElements();

    static inline const QString NotReadableText =
        QStringLiteral("Template oder/und Ergebnisse können nicht geöffnet werden.");
};
