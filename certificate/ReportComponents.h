#pragma once
// The design of a report: a report (RaveReport) has pages, a page has components placed in
// inches relative to the data band's origin. Text components print a parameter of the
// project; a bitmap shows a picture.

#include "certificate/PrintJustify.h"
#include "certificate/RecordedDocument.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class RaveComponent
{
public:
    explicit RaveComponent(QString name) : m_name(std::move(name)) {}
    virtual ~RaveComponent() = default;
    const QString &Name() const { return m_name; }

    double Left = 0, Top = 0, Width = 0, Height = 0;   // inches, relative to the band origin

private:
    QString m_name;
};

// A text component: data text (one line) or data memo (word-wrapped within its height).
class RaveText : public RaveComponent
{
public:
    RaveText(QString name, QString dataField) : RaveComponent(std::move(name)), DataField(std::move(dataField)) {}
    QString DataField;   // "Param.DSp1" prints parameter DSp1
    QString FontName = QStringLiteral("Arial");
    int FontSize = 10;   // points
    int FontColor = 0;   // Windows colour value
    bool Bold = false, Italic = false, Underline = false;
    PrintJustify FontJustify = PrintJustify::pjLeft;
    virtual bool IsMemo() const { return false; }
};

class RaveDataText : public RaveText
{
public:
    using RaveText::RaveText;
};

class RaveDataMemo : public RaveText
{
public:
    using RaveText::RaveText;
    bool IsMemo() const override { return true; }
};

class RaveBitmap : public RaveComponent
{
public:
    using RaveComponent::RaveComponent;
    // The picture, shared with every recorded page that shows it.
    std::shared_ptr<const QImage> Picture;
    // The file's bytes when Picture came from a baseline JPEG, so PDF output can store the
    // picture as it is; empty otherwise.
    std::shared_ptr<const QByteArray> PictureJpeg;
    // Reads and decodes the file as JPEG whatever its name; raises EReportError when it cannot.
    void LoadJpegFromFile(const QString &path);
};

// A QR code of a parameter's text, drawn as a square of Width (its Height is the same).
class RaveQrCode : public RaveComponent
{
public:
    RaveQrCode(QString name, QString dataField) : RaveComponent(std::move(name)), DataField(std::move(dataField)) {}
    QString DataField;   // "Param.QR" prints parameter QR
};

class RavePage
{
public:
    explicit RavePage(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    RaveComponent *Add(std::unique_ptr<RaveComponent> component);
    // Plain name, without regard to case; nullptr when absent.
    RaveComponent *FindComponent(const QString &name) const;
    const std::vector<std::unique_ptr<RaveComponent>> &Components() const { return m_components; }
    // The layout of the page as it stands: each component placed on the sheet, in page order.
    RecordedLayout Layout() const;
    // Origin of the data band on the sheet, inches (print region 6 mm / 5 mm).
    double BandLeft = 0, BandTop = 0;
    double PaperWidth = 21.0 / 2.54, PaperHeight = 29.7 / 2.54;   // A4, inches

private:
    QString m_name;
    std::vector<std::unique_ptr<RaveComponent>> m_components;
};

class RaveReport
{
public:
    explicit RaveReport(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    RavePage *AddPage(QString name);
    RavePage *FindPage(const QString &name) const;   // without regard to case
    const std::vector<std::unique_ptr<RavePage>> &Pages() const { return m_pages; }

private:
    QString m_name;
    std::vector<std::unique_ptr<RavePage>> m_pages;
};
