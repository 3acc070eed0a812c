#pragma once
// The design of a report: a report (TRaveReport) has pages, a page has components placed in
// inches relative to the data band's origin. Text components print a parameter of the
// project; a bitmap shows a picture.

#include "certificate/PrintJustify.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class TRaveComponent
{
public:
    explicit TRaveComponent(QString name) : m_name(std::move(name)) {}
    virtual ~TRaveComponent() = default;
    const QString &Name() const { return m_name; }

    double Left = 0, Top = 0, Width = 0, Height = 0;   // inches, relative to the band origin

private:
    QString m_name;
};

// A text component: data text (one line) or data memo (word-wrapped within its height).
class TRaveText : public TRaveComponent
{
public:
    TRaveText(QString name, QString dataField) : TRaveComponent(std::move(name)), DataField(std::move(dataField)) {}
    QString DataField;   // "Param.DSp1" prints parameter DSp1
    QString FontName = QStringLiteral("Arial");
    int FontSize = 10;   // points
    int FontColor = 0;   // Windows colour value
    bool Bold = false, Italic = false, Underline = false;
    TPrintJustify FontJustify = TPrintJustify::pjLeft;
    virtual bool IsMemo() const { return false; }
};

class TRaveDataText : public TRaveText
{
public:
    using TRaveText::TRaveText;
};

class TRaveDataMemo : public TRaveText
{
public:
    using TRaveText::TRaveText;
    bool IsMemo() const override { return true; }
};

class TRaveBitmap : public TRaveComponent
{
public:
    using TRaveComponent::TRaveComponent;
    // The picture, shared with every recorded page that shows it.
    std::shared_ptr<const QImage> Picture;
    // The file's bytes when Picture came from a baseline JPEG, so PDF output can store the
    // picture as it is; empty otherwise.
    std::shared_ptr<const QByteArray> PictureJpeg;
    // Reads and decodes the file as JPEG whatever its name; raises EReportError when it cannot.
    void LoadJpegFromFile(const QString &path);
};

class TRavePage
{
public:
    explicit TRavePage(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    TRaveComponent *Add(std::unique_ptr<TRaveComponent> component);
    // Plain name, without regard to case; nullptr when absent.
    TRaveComponent *FindComponent(const QString &name) const;
    const std::vector<std::unique_ptr<TRaveComponent>> &Components() const { return m_components; }
    // Origin of the data band on the sheet, inches (print region 6 mm / 5 mm).
    double BandLeft = 0, BandTop = 0;
    double PaperWidth = 21.0 / 2.54, PaperHeight = 29.7 / 2.54;   // A4, inches

private:
    QString m_name;
    std::vector<std::unique_ptr<TRaveComponent>> m_components;
};

class TRaveReport
{
public:
    explicit TRaveReport(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    TRavePage *AddPage(QString name);
    TRavePage *FindPage(const QString &name) const;   // without regard to case
    const std::vector<std::unique_ptr<TRavePage>> &Pages() const { return m_pages; }

private:
    QString m_name;
    std::vector<std::unique_ptr<TRavePage>> m_pages;
};
