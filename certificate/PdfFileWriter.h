#pragma once
// Assembles PDF files from recorded pages (PdfPageRecorder.h): each page's content plus the
// fonts and pictures it uses, which are ready as bytes, and the file's information fields.
// Pages are written as they are added, so a document of any length holds only the offsets
// of its objects; fonts are written at the end with every glyph the pages drew.
//
// Optionally the file is PDF/A-1b: XMP metadata that says the same as the information
// fields, the sRGB output intent and the list of glyphs of each font subset.
//
// A writer is used by one thread; writers on several threads share only the fonts, which
// are safe to share.

#include "certificate/PdfDocumentInfo.h"
#include "certificate/PdfPageRecorder.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <map>
#include <memory>
#include <vector>

struct PdfFileSettings
{
    PdfDocumentInfo info;
    bool compress = true;   // content streams Flate-compressed
    bool pdfa = false;      // PDF/A-1b
    QDateTime created;      // the file's date; now when not set
};

class PdfFileWriter
{
public:
    // Writes to device, or (device null) into memory for TakeBytes.
    explicit PdfFileWriter(const PdfFileSettings &settings, QIODevice *device = nullptr);

    void AddPage(const PdfRecordedPage &page);
    // Writes the fonts, the page tree and the trailer. A file without pages gets one empty
    // A4 page. Raises EReportError when PDF/A lacks its colour profile; false when the
    // device failed to take the bytes.
    bool Finish();
    QByteArray TakeBytes() { return std::move(m_out); }

    // The sRGB colour profile of PDF/A output intents; empty when it is not installed.
    static const QByteArray &SrgbProfile();

private:
    int reserve(int count = 1);
    void beginObject(int number);
    void endObject() { m_out.append("\nendobj\n"); }
    void stream(int number, const QByteArray &dictionaryEntries, const QByteArray &data);
    void flush(bool force = false);
    int imageNumber(const std::shared_ptr<const PdfImage> &image);
    void writeFonts();
    void writeInfo(int number);
    QByteArray metadata() const;

    struct FontEntry
    {
        int number = 0;   // first of its objects
        std::vector<bool> seen;
        std::vector<PdfFont::GlyphUse> uses;
    };

    PdfFileSettings m_settings;
    QIODevice *m_device;
    bool m_failed = false;
    QByteArray m_out;
    qint64 m_written = 0;   // bytes flushed to the device before m_out
    std::vector<qint64> m_offsets {0};
    std::vector<int> m_pages;
    std::map<PdfFont *, std::pair<std::shared_ptr<PdfFont>, FontEntry>> m_fonts;
    // By the bytes they hold (kept alive here, so the key stays theirs): pictures made on
    // several threads from one source share their bytes and are written once.
    std::map<std::pair<const char *, qsizetype>, std::pair<std::shared_ptr<const PdfImage>, int>> m_images;
    QByteArray m_pdfDate, m_xmpDate;   // the file's date as written in the information and the metadata
    QByteArray m_idSeed;
    int m_catalog, m_tree, m_infoNumber;
};

// A whole file of the pages in memory.
QByteArray PdfFileBytes(const std::vector<PdfRecordedPage> &pages, const PdfFileSettings &settings);
