#pragma once
// The QR code element of a template, beside the ten text elements: a content with
// placeholders, filled per athlete like a text element, drawn as a square of the given edge
// length with its top-left corner at (X, Y) millimetres from the sheet's corner. It lives in
// the template's extras (Element "QR"), which older copies and the timing software never
// read; a template without it has no QR code.

#include <QMap>
#include <QString>

class RavePage;
class TemplateExtras;

struct QrElement
{
    static inline const QString ElementName = QStringLiteral("QR");
    static inline const QString ContentKey = QStringLiteral("Inhalt");
    static inline const QString XKey = QStringLiteral("PosX");
    static inline const QString YKey = QStringLiteral("PosY");
    static inline const QString SizeKey = QStringLiteral("Groesse");

    // Below this module size a printed code no longer scans reliably with a phone.
    static constexpr double SmallestModuleMm = 0.4;
    static constexpr double DefaultSizeMm = 30.0;

    bool present = false;   // the template has the element (a content)
    QString content;        // with placeholders, as stored
    double x = 0, y = 0;    // mm, top-left corner on the sheet
    double size = DefaultSizeMm;

    static QrElement FromExtras(const TemplateExtras &extras);
    // Reads the element from the template file; none when it has no extras. Raises EABSError.
    static QrElement Read(const QString &templatePath);
    // The changes that store the element (or remove it when it is not present).
    QMap<QPair<QString, QString>, QString> Changes() const;
    void Write(const QString &templatePath) const;

    // Places the report's QR component (certificate/UrkundeReport.h) on the page; without
    // the element it gets no width and the pages have no QR item.
    void PlaceOn(RavePage &page) const;

    // Whether the element is drawn at all: a content and an edge length.
    bool Drawn() const { return present && !content.trimmed().isEmpty() && size > 0; }

    // Why a filled content cannot be drawn well at the element's size: empty when it can,
    // otherwise a German hint ("zu lang für 30 mm: ...").
    QString SizeProblem(const QString &filledContent) const;
};
