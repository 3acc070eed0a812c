/*
 * Carries a template's QR code between its stored entries, a struct in millimetres and the report
 * component in inches. FromExtras and Changes use the same four keys, so a written element reads
 * back. PlaceOn only positions and sizes the component. SizeProblem takes the filled content as an
 * argument, because placeholders can change its length.
 */
#include "certificate/QrElement.h"

#include "certificate/QrCode.h"
#include "certificate/ReportComponents.h"
#include "certificate/UrkundeReport.h"
#include "store/TemplateExtras.h"

#include <QLocale>
#include <cmath>

namespace {

double number(const TemplateExtras &extras, const QString &key, double fallback)
{
    bool ok = false;
    const double value = extras.value(QrElement::ElementName, key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QString text(double value)
{
    return QString::number(value, 'g', 10);
}

QString millimetres(double value)
{
    // For messages only, with a German comma: 30 gives "30 mm", 12.5 gives "12,5 mm".
    return QLocale(QLocale::German).toString(value, 'f', value == std::floor(value) ? 0 : 1) + QStringLiteral(" mm");
}

}   // namespace

QrElement QrElement::FromExtras(const TemplateExtras &extras)
{
    QrElement element;
    element.present = extras.contains(ElementName, ContentKey);
    element.content = extras.value(ElementName, ContentKey);
    element.x = number(extras, XKey, 0);
    element.y = number(extras, YKey, 0);
    element.size = number(extras, SizeKey, DefaultSizeMm);
    return element;
}

QrElement QrElement::Read(const QString &templatePath)
{
    return FromExtras(TemplateExtras::read(templatePath));
}

QMap<QPair<QString, QString>, QString> QrElement::Changes() const
{
    QMap<QPair<QString, QString>, QString> changes;
    for (const QString &key : {ContentKey, XKey, YKey, SizeKey})
        changes.insert({ElementName, key}, QString());   // removed unless set below
    if (present) {
        // A null string would mean removal here, so null content is stored as an empty, non-null
        // one.
        changes.insert({ElementName, ContentKey}, content.isNull() ? QStringLiteral("") : content);
        changes.insert({ElementName, XKey}, text(x));
        changes.insert({ElementName, YKey}, text(y));
        changes.insert({ElementName, SizeKey}, text(size));
    }
    return changes;
}

void QrElement::Write(const QString &templatePath) const
{
    TemplateExtras::write(templatePath, Changes());
}

void QrElement::PlaceOn(RavePage &page) const
{
    auto *qr = dynamic_cast<RaveQrCode *>(page.FindComponent(UrkundeReport::QrCodeName));
    if (!qr)
        return;
    constexpr double MmPerInch = 25.4;
    // Components lie relative to the print region's corner; the element from the sheet's.
    qr->Left = (x - UrkundeReport::RegionLeftMm) / MmPerInch;
    qr->Top = (y - UrkundeReport::RegionTopMm) / MmPerInch;
    // Zero width makes RavePage::Layout leave the code out.
    qr->Width = qr->Height = Drawn() ? size / MmPerInch : 0.0;
}

QString QrElement::SizeProblem(const QString &filledContent) const
{
    if (filledContent.isEmpty())
        return {};
    const QrCode code = QrCode::encode(filledContent);
    if (code.isNull())
        return QStringLiteral("Der Inhalt des QR-Codes ist zu lang für einen QR-Code (%1 Bytes).")
            .arg(filledContent.toUtf8().size());
    // Example: 81 modules plus the quiet zone make 89, so at 30 mm each is 0.34 mm, below the
    // limit.
    const double module = size / code.sizeWithQuietZone();
    if (module >= SmallestModuleMm)
        return {};
    // Rounded up to whole millimetres so the suggested size passes the check: 0.4 * 89 = 35.6
    // gives 36.
    const double needed = std::ceil(SmallestModuleMm * code.sizeWithQuietZone());
    return QStringLiteral("Der Inhalt des QR-Codes ist zu lang für %1: die Punkte werden %2 klein, "
                          "ab %3 lässt er sich sicher lesen.")
        .arg(millimetres(size), QLocale(QLocale::German).toString(module, 'f', 2) + QStringLiteral(" mm"),
             millimetres(needed));
}
