#pragma once
// The report engine: a small report model drawn with QPainter.
//
// A report (TRaveReport) has pages with components placed in inches relative to the data
// band's origin. TRvProject executes a report: for every row of the custom data connection
// it raises OnGetRow, records the page (the texts of the data components and the layout they
// had), raises OnNext. The recorded document goes to the destination of TRvSystem: the
// preview, the printer or a PDF file. Pages are drawn only when they are shown or output,
// by one renderer (PageRenderer.h), from the recorded texts and the shared layout: a run of
// thousands of pages holds the background picture once.
//
// Preview, printer and status window are widgets; the windows register them with
// TRvSystem::SetOutputDevices. Without them, preview and printing do nothing.

#include "store/Errors.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

enum class TPrintJustify {
    pjLeft,
    pjCenter,
    pjRight
};
enum class TReportDest {
    rdPreview,
    rdPrinter,
    rdFile
};

enum TSystemOption {
    soShowStatus = 0x1,
    soAllowPrintFromPreview = 0x2,
    soPreviewModal = 0x4
};
using TSystemOptions = int;

// Windows colour value (0x00BBGGRR, red in the lowest byte) to QColor.
QColor ColorFromWindows(int value);
// QColor to the Windows colour value.
int WindowsFromColor(const QColor &colour);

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

// The layout of a page as it stood when a run began, shared by all recorded pages.
struct RecordedItem
{
    enum Kind {
        Text,
        Memo,
        Bitmap
    } kind = Text;
    QString parameter;                                 // name of the parameter it prints (Text, Memo)
    double left = 0, top = 0, width = 0, height = 0;   // inches on the sheet
    QString fontName;
    int fontSize = 10;
    int fontColor = 0;
    bool bold = false, italic = false, underline = false;
    TPrintJustify justify = TPrintJustify::pjLeft;
    std::shared_ptr<const QImage> picture;   // Bitmap
};

struct RecordedLayout
{
    double paperWidth = 21.0 / 2.54, paperHeight = 29.7 / 2.54;   // inches
    std::vector<RecordedItem> items;
};

// One page of a run: the texts of its items, in the order of layout->items (empty for bitmaps).
struct RecordedPage
{
    std::shared_ptr<const RecordedLayout> layout;
    QStringList texts;
};

struct ReportDocument
{
    std::vector<RecordedPage> pages;
};

class TRvRenderPDF
{
public:
    QString Title, Author = QStringLiteral("TAKTOR"), Subject = QStringLiteral("Ehrenblatt"),
                   KeyWords = QStringLiteral("Urkunde"), Creator, Producer;
    bool Compressed = true;
    bool EmbedFonts = true;
    int ImageQuality = 90;
    int MetafileDPI = 300;

    // Writes the document as a PDF file: written to a temporary file beside fileName and
    // renamed over it when complete, with all six information fields. Raises EReportError.
    void Render(const ReportDocument &document, const QString &fileName) const;
};

class TRvSystem;

// A printer as the devices know it: the device name and, where known, its port.
struct TPrinterEntry
{
    QString name;
    QString port;
};

// The widgets that show a document; the windows provide them (ui/).
class ReportOutputDevices
{
public:
    virtual ~ReportOutputDevices() = default;
    // Modal preview (caption TitlePreview, maximised, rulers in cm, zoom 82 %).
    virtual void Preview(const ReportDocument &document, TRvSystem &system) = 0;
    // Prints to the selected printer; raises EReportError on failure.
    virtual void Print(const ReportDocument &document, TRvSystem &system) = 0;
    // Status window: shown with a text ("Erzeuge Seite 3"); hidden with an empty text.
    virtual void Status(const QString &text, TRvSystem &system) = 0;
    // The installed printers, for the selection by name.
    virtual std::vector<TPrinterEntry> Printers() const { return {}; }
};

class TRvSystem
{
public:
    TReportDest DefaultDest = TReportDest::rdPreview;
    TSystemOptions SystemOptions = soShowStatus | soAllowPrintFromPreview | soPreviewModal;
    double UnitsFactor = 2.54;   // centimetres per inch

    QString TitlePreview = QStringLiteral("Lorbeerblatt");
    QString TitleStatus = QStringLiteral("Lorbeerblatt Status");
    QString TitlePrinter = QStringLiteral("Lorbeerblatt-Ausdruck");
    QString StatusFormat = QStringLiteral("Drucke Seite %p");
    QString GenerateFormat = QStringLiteral("Erzeuge Seite %p");

    // File output.
    QString OutputFileName;
    TRvRenderPDF *RenderObject = nullptr;
    bool DoNativeOutput = true;

    // Printer selection by name: a name with " on " is compared, without regard to case,
    // with "device on port"; any other name must equal a device name. Returns whether a
    // printer matched; otherwise the selected printer stays.
    bool SelectPrinter(const QString &name);
    // The name rule on a given list: the index of the first printer that matches, or -1.
    // A port that is not known (empty) is left out: then the part before the last " on "
    // must equal the device name.
    static int MatchPrinter(const QString &name, const std::vector<TPrinterEntry> &printers);
    QString PrinterName() const { return m_printerName; }
    void SetPrinterName(const QString &name) { m_printerName = name; }

    std::function<void()> OnBeforePrint;

    // When set, file output hands each finished document to this callback instead of
    // rendering it at once (the web export renders PDFs on worker threads this way and
    // joins them in order). The callback receives the output file name and the renderer's
    // document information as they stood when the document was recorded.
    std::function<void(ReportDocument &&document, const QString &fileName, const TRvRenderPDF &info)>
        DeferredFileOutput;

    void SetOutputDevices(ReportOutputDevices *devices) { m_devices = devices; }
    ReportOutputDevices *OutputDevices() const { return m_devices; }

private:
    QString m_printerName;
    ReportOutputDevices *m_devices = nullptr;
};

class TRvCustomConnection
{
public:
    int DataRows = 1;    // row count
    int DataIndex = 0;   // row index
    std::function<void()> OnGetRow;
    std::function<void()> OnNext;
    void DoNext() { ++DataIndex; }   // the connection's own advance
};

class TRvProject : public QObject
{
    Q_OBJECT
public:
    explicit TRvProject(QObject *parent = nullptr);
    ~TRvProject() override;

    int Tag = 0;
    TRvSystem *Engine = nullptr;
    TRvCustomConnection *Connection = nullptr;

    TRaveReport *AddReport(std::unique_ptr<TRaveReport> report);
    bool SelectReport(const QString &name, bool fullName = true);
    TRaveReport *SelectedReport() const { return m_selected; }
    // "Report.Page" or "Report.Page.Component", or a plain name within page; case-insensitive.
    TRaveComponent *FindRaveComponent(const QString &name, TRavePage *page = nullptr) const;
    TRavePage *FindPage(const QString &qualifiedName) const;

    void SetParam(const QString &name, const QString &value) { m_params.insert(name, value); }
    QString GetParam(const QString &name) const { return m_params.value(name); }

    // Runs the selected report: OnBeforePrint, then the rows of the connection, then the
    // destination of Engine. Returns when the preview is closed or the output is complete.
    void Execute();
    void ExecuteReport(const QString &name);

    // The pages of the last run (for tests and for re-printing from the preview).
    const ReportDocument &LastDocument() const { return m_lastDocument; }

private:
    std::vector<std::unique_ptr<TRaveReport>> m_reports;
    TRaveReport *m_selected = nullptr;
    QHash<QString, QString> m_params;
    ReportDocument m_lastDocument;
};
