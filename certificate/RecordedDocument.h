#pragma once
// The recorded document of a report run: the layout of each page as it stood when the run
// began (shared by all pages recorded with it) and, per page, the texts of its items. The
// renderer (certificate/PageRenderer.h) draws pages from this alone, so a run of thousands
// of pages holds the background picture once.
//
// Colours are kept as Windows colour values (0x00BBGGRR), as the templates store them.

#include "certificate/PrintJustify.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Windows colour value (0x00BBGGRR, red in the lowest byte) to QColor.
QColor ColorFromWindows(int value);
// QColor to the Windows colour value.
int WindowsFromColor(const QColor &colour);

// One item of a page's layout, placed on the sheet.
struct RecordedItem
{
    enum Kind {
        Text,
        Memo,
        Bitmap,
        QrSymbol   // a QR code of the page's text for the item, filling its square box
    } kind = Text;
    QString parameter;                                 // name of the parameter it prints (Text, Memo, QrSymbol)
    double left = 0, top = 0, width = 0, height = 0;   // inches on the sheet
    QString fontName;
    int fontSize = 10;
    int fontColor = 0;
    bool bold = false, italic = false, underline = false;
    PrintJustify justify = PrintJustify::pjLeft;
    std::shared_ptr<const QImage> picture;   // Bitmap
    // The picture's file when it is a baseline JPEG that PDF output stores as it is.
    std::shared_ptr<const QByteArray> pictureJpeg;
};

// The layout of a page as it stood when a run began, shared by all recorded pages.
struct RecordedLayout
{
    double paperWidth = 21.0 / 2.54, paperHeight = 29.7 / 2.54;   // inches
    std::vector<RecordedItem> items;
};

// Whom a page is for, as the results name the athlete; the preview finds pages by it. Empty
// where the run does not say (the field-names page, a test report).
struct PageSubject
{
    QString athleteId, name, vorname;
};

// One page of a run: the texts of its items, in the order of layout->items (empty for bitmaps).
struct RecordedPage
{
    std::shared_ptr<const RecordedLayout> layout;
    QStringList texts;
    PageSubject subject;
};

struct ReportDocument
{
    std::vector<RecordedPage> pages;
};
