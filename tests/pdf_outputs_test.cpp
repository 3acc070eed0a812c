// The PDF outputs as written files: every kind of output (one document, one file per athlete,
// the web export, a single certificate made in memory) shows the same words and passes
// qpdf --check; PDF/A files carry metadata that agrees with their information fields and the
// sRGB output intent; letters beyond the common ones still come out as text; shapes and
// pictures (a QR code among them) stand where they are drawn; and a run of one file per
// athlete killed halfway leaves only complete files.

#include "certificate/CertificatePdf.h"
#include "certificate/PdfFileWriter.h"
#include "certificate/PdfPageRecorder.h"
#include "certificate/PdfRenderer.h"
#include "certificate/PdfThreads.h"
#include "certificate/PdfWorkerPool.h"
#include "certificate/QrCode.h"
#include "store/Errors.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SampleProjectRun.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Makes PDF files and reads them back with other tools: pdfWords for the text, qpdf for the
// structure, pdftoppm and zbarimg for what is drawn. The PdfOutputs tests run the program on a
// sample project and compare the files it writes. The PdfWriter tests build pages with pageOf()
// and pass them to the renderer or a worker pool, or paint into a PdfPageRecorder, and the last
// one has a child process killed while it writes. The macro makes the qpdf headers work with
// std::shared_ptr alone and has to be defined before they are included.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <csignal>
#include <set>

using lbtest::ProgramRun;
using lbtest::runProgram;

namespace {

// The words of each page, joined by spaces.
QStringList pageTexts(const QString &pdf)
{
    // A page without words still gives an empty string, so the size of the list is the number of
    // pages.
    QStringList pages;
    for (const lbtest::PdfPageWords &words : lbtest::pdfWords(pdf)) {
        QStringList page;
        for (const lbtest::PdfWord &word : words)
            page << word.text;
        pages << page.join(QLatin1Char(' '));
    }
    return pages;
}

// qpdf --check finds no fault (it ends with 0 then, 2 on errors, 3 on warnings).
void expectSound(const QString &pdf)
{
    // A failed ASSERT leaves only this function; the calling test goes on with its next check.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(qpdf.waitForFinished(60000)) << "qpdf did not run";
    EXPECT_EQ(qpdf.exitCode(), 0) << pdf.toStdString() << ": " << qpdf.readAllStandardOutput().toStdString()
                                  << qpdf.readAllStandardError().toStdString();
}

// The PDF files of a folder by name.
QStringList pdfsIn(const QString &folder)
{
    // Sorted by name, so the lists of two folders can be compared directly. Hidden files are left
    // out, and checks for leftover temporary files have to ask for QDir::Hidden themselves.
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

using PdfOutputs = lbtest::SampleProjectRun;

// The three kinds of output are made from the same project, then compared by file name and by
// words. The single document is the reference for the number of pages and for their texts.
TEST_F(PdfOutputs, EveryKindOfOutputShowsTheSameWordsAndPassesQpdfCheck)
{
    const QString document = path("Alle.pdf"), folder = path("Einzeln"), web = path("Web");
    for (const QStringList &arguments : {QStringList {"--pdf", document}, QStringList {"--pdf-dir", folder},
                                         QStringList {"--web-export", "--out", web}}) {
        const ProgramRun run = runProgram(withFiles(arguments));
        ASSERT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString() << ": " << run.err.toStdString();
    }
    const QStringList pages = pageTexts(document);
    const QStringList files = pdfsIn(folder);
    // A fixed number, so that outputs that all lost the same pages do not pass as equal.
    ASSERT_EQ(pages.size(), 12);
    ASSERT_EQ(files, pdfsIn(web + QStringLiteral("/PDF")));
    ASSERT_EQ(files.size(), pages.size());
    expectSound(document);
    QStringList fromFiles;
    for (const QString &name : files) {
        const QString own = folder + QLatin1Char('/') + name, exported = web + QStringLiteral("/PDF/") + name;
        const QStringList texts = pageTexts(own);
        // Stops here on a wrong page count, because texts[0] is read below.
        ASSERT_EQ(texts.size(), 1) << name.toStdString();
        EXPECT_EQ(pageTexts(exported), texts) << name.toStdString();
        fromFiles << texts[0];
        expectSound(own);
        expectSound(exported);
    }
    // The same pages, each with its athlete's own words.
    QStringList sortedPages = pages;
    // The files come in the order of their names, the pages in the order of the document, so both
    // lists are sorted before they are compared.
    sortedPages.sort();
    fromFiles.sort();
    EXPECT_EQ(fromFiles, sortedPages);
    EXPECT_TRUE(pages.join(' ').contains(QStringLiteral("Selin Özdemir")));
    // Hidden files are listed too, so that a temporary file left by a finished run is noticed.
    EXPECT_FALSE(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').contains(QStringLiteral(".part")));
}

// The value of the first element of an XMP packet with that name (the list item of dc: ones).
QString xmpValue(const QString &xmp, const QString &element)
{
    // The optional group steps over an rdf:Alt or rdf:Seq and its rdf:li, so both a plain element
    // and a dc: one give just their text, up to the next tag. The text stays escaped as in the
    // XML. A missing element gives a marker with its name, which differs from the marker of
    // infoText, so a field absent on both sides does not count as agreement.
    const QRegularExpression pattern(
        QStringLiteral("<%1>(?:<rdf:(?:Alt|Seq)><rdf:li[^>]*>)?(.*?)<").arg(QRegularExpression::escape(element)),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(xmp);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<missing %1>").arg(element);
}

// getUTF8Value() turns the PDF's own string encoding into UTF-8, so umlauts compare equal to those
// in the XMP packet.
QString infoText(QPDF &pdf, const char *key)
{
    QPDFObjectHandle value = pdf.getTrailer().getKey("/Info").getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QStringLiteral("<missing>");
}

// "D:20261018143000+02'00'" as "2026-10-18T14:30:00+02:00".
QString asXmpDate(QString pdfDate)
{
    // With "D:" gone the parts have fixed positions: the hour is at 8, the signed offset hours are
    // the three characters at 14, and the offset minutes are at 18, behind the apostrophe at 17.
    // The date has to have seconds and a numeric offset for this to fit.
    pdfDate.remove(0, 2);
    return QStringLiteral("%1-%2-%3T%4:%5:%6%7:%8")
        .arg(pdfDate.mid(0, 4), pdfDate.mid(4, 2), pdfDate.mid(6, 2), pdfDate.mid(8, 2), pdfDate.mid(10, 2),
             pdfDate.mid(12, 2), pdfDate.mid(14, 3), pdfDate.mid(18, 2));
}

// Reads the file from its outside in: version, XMP metadata against the information fields, output
// intent, then the fonts of each page. The ASSERTs guard objects that the lines after them open.
void expectPdfA(const QString &file)
{
    SCOPED_TRACE(file.toStdString());
    expectSound(file);
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(file).constData());
    // PDF/A-1 is built on PDF 1.4.
    EXPECT_EQ(pdf.getPDFVersion(), "1.4");
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    ASSERT_TRUE(metadata.isStream());
    EXPECT_TRUE(metadata.getDict().getKey("/Filter").isNull()) << "metadata readable without decoding";
    // The buffer has to stay alive while its bytes are read; fromUtf8() then makes a copy of its
    // own.
    std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_all);
    const QString xmp =
        QString::fromUtf8(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
    EXPECT_EQ(xmpValue(xmp, QStringLiteral("pdfaid:part")), QStringLiteral("1"));
    EXPECT_EQ(xmpValue(xmp, QStringLiteral("pdfaid:conformance")), QStringLiteral("B"));
    // Pairs each information field with the XMP element that has to say the same. An archive file
    // whose two sets of metadata disagree breaks the PDF/A-1 rules.
    const struct
    {
        const char *key, *element;
    } fields[] = {{"/Title", "dc:title"},        {"/Author", "dc:creator"},       {"/Subject", "dc:description"},
                  {"/Keywords", "pdf:Keywords"}, {"/Creator", "xmp:CreatorTool"}, {"/Producer", "pdf:Producer"}};
    // Only the ampersand is turned back from its XML form, so a field with another escaped
    // character would need more replacing here.
    for (const auto &field : fields)
        EXPECT_EQ(
            xmpValue(xmp, QString::fromLatin1(field.element)).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
            infoText(pdf, field.key))
            << field.key;
    EXPECT_EQ(infoText(pdf, "/Author"), QStringLiteral("TAKTOR"));
    // The two formats write the same moment differently, so the date of the information field is
    // rewritten before the comparison.
    EXPECT_EQ(xmpValue(xmp, QStringLiteral("xmp:CreateDate")), asXmpDate(infoText(pdf, "/CreationDate")));
    EXPECT_EQ(xmpValue(xmp, QStringLiteral("xmp:ModifyDate")), asXmpDate(infoText(pdf, "/ModDate")));

    QPDFObjectHandle intents = root.getKey("/OutputIntents");
    ASSERT_TRUE(intents.isArray() && intents.getArrayNItems() == 1);
    QPDFObjectHandle intent = intents.getArrayItem(0);
    EXPECT_EQ(intent.getKey("/S").getName(), "/GTS_PDFA1");
    QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
    ASSERT_TRUE(profile.isStream());
    // Three colour components, as an RGB profile has.
    EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
    std::shared_ptr<Buffer> icc = profile.getStreamData(qpdf_dl_all);
    // Compared byte for byte after decoding, so the whole profile has to be embedded unchanged.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(icc->getBuffer()), qsizetype(icc->getSize())),
              PdfFileWriter::SrgbProfile());
    EXPECT_FALSE(pdf.getTrailer().getKey("/ID").isNull());
    // Every embedded subset lists its glyphs.
    int fonts = 0;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // getAttribute() also looks in the parent nodes of the page tree, where a page may inherit
        // its resources from.
        QPDFObjectHandle pageFonts = page.getAttribute("/Resources", false).getKey("/Font");
        for (const std::string &key : pageFonts.getKeys()) {
            // A composite font keeps its descriptor in its single descendant font, not in the font
            // object that the page names. A simple font would fail this path.
            QPDFObjectHandle descriptor =
                pageFonts.getKey(key).getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
            EXPECT_TRUE(descriptor.getKey("/CIDSet").isStream()) << key;
            EXPECT_TRUE(descriptor.getKey("/FontFile2").isStream()) << key;
            ++fonts;
        }
    }
    // Without a font the loop would check nothing and still pass. A font used on several pages is
    // counted once for each.
    EXPECT_GT(fonts, 0);
}

TEST_F(PdfOutputs, PdfaFilesCarryMetadataAgreeingWithTheirFieldsAndTheSrgbOutputIntent)
{
    // An empty profile would leave nothing to embed, so the test stops with the likely cause
    // before it runs the program.
    ASSERT_FALSE(PdfFileWriter::SrgbProfile().isEmpty()) << "icc-profiles-free is not installed";
    const QString document = path("Archiv.pdf"), folder = path("Archiv");
    // Both ways of writing are covered: several certificates in one document here, one file for
    // one athlete below.
    ASSERT_EQ(runProgram(withFiles({"--pdf", document, "--pdfa", "--race", "5 km Volkslauf"})).exitCode, 0);
    ASSERT_EQ(runProgram(withFiles({"--pdf-dir", folder, "--pdfa", "--athlete", "A0102"})).exitCode, 0);
    expectPdfA(document);
    ASSERT_EQ(pdfsIn(folder).size(), 1);
    expectPdfA(folder + QLatin1Char('/') + pdfsIn(folder).value(0));

    // Without the option a file is no PDF/A file.
    const QString plain = path("Plain.pdf");
    // The same athlete without the option shows that metadata and output intent come from the
    // option and are not written in any case.
    ASSERT_EQ(runProgram(withFiles({"--pdf", plain, "--athlete", "A0102"})).exitCode, 0);
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    EXPECT_TRUE(pdf.getRoot().getKey("/Metadata").isNull());
    EXPECT_TRUE(pdf.getRoot().getKey("/OutputIntents").isNull());
    // The option belongs to the PDF outputs only.
    EXPECT_EQ(runProgram(withFiles({"--web-export", "--pdfa"})).exitCode, 2);
}

// A page of one text item per line.
RecordedPage pageOf(const QStringList &lines)
{
    // Item i of the layout shows texts[i], so both lists need the same order and length. Lines are
    // 0.6 inches apart and 0.5 high: the second starts at 1.6 and does not touch the first. Odd
    // lines take the serif font, so a page of two lines uses two fonts, and the first line is
    // bold.
    auto layout = std::make_shared<RecordedLayout>();
    for (int i = 0; i < lines.size(); ++i) {
        RecordedItem item;
        item.kind = RecordedItem::Text;
        item.parameter = QStringLiteral("DSp%1").arg(i);
        item.left = 1.0;
        item.top = 1.0 + i * 0.6;
        item.width = 6.0;
        item.height = 0.5;
        item.fontName = i % 2 ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans");
        item.fontSize = 18;
        item.bold = i == 0;
        layout->items.push_back(item);
    }
    RecordedPage page;
    page.layout = layout;
    page.texts = lines;
    return page;
}

TEST(PdfWriter, LettersBeyondTheCommonOnesComeOutAsTextInEveryLaterFileToo)
{
    QTemporaryDir dir;
    // One renderer makes all the files, so whatever it keeps between them is put to the test as
    // well.
    PdfRenderer settings;
    // Each file brings letters its fonts have not drawn before; the earlier files stay sound.
    const QStringList names[] = {{QStringLiteral("Jonas Brandt"), QStringLiteral("LG Lindenhain")},
                                 {QStringLiteral("Łukasz Wójcik"), QStringLiteral("Ørsted Ærø")},
                                 {QStringLiteral("Çağla Şahin"), QStringLiteral("Dvořák Žižka")}};
    QStringList files;
    for (const QStringList &lines : names) {
        ReportDocument document;
        document.pages.push_back(pageOf(lines));
        const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(files.size()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(settings.FileBytes(document));
        out.close();
        files << file;
    }
    // Reading starts after the last file is made, and each file is compared with its own names
    // only.
    for (int i = 0; i < files.size(); ++i) {
        expectSound(files[i]);
        EXPECT_EQ(pageTexts(files[i]), QStringList {names[i].join(' ')});
    }
    // One document of all pages, written page by page to its file.
    ReportDocument all;
    for (const QStringList &lines : names)
        all.pages.push_back(pageOf(lines));
    const QString document = dir.filePath(QStringLiteral("alle.pdf"));
    // Here the renderer writes to the path itself, while FileBytes() above returned the bytes for
    // the test to write. The result has to be the same words in page order.
    settings.Render(all, document);
    expectSound(document);
    EXPECT_EQ(pageTexts(document), (QStringList {names[0].join(' '), names[1].join(' '), names[2].join(' ')}));
}

TEST(PdfWriter, FilesOnThreadsThatLaidOutAPageBeforeOrFailedToShowOnlyTheirOwnText)
{
    QTemporaryDir dir;
    PdfRenderer settings;
    const QStringList names {QStringLiteral("Jonas Brandt"), QStringLiteral("LG Lindenhain")};
    // The second round has the warm-up throw, and the threads must take up work after that as
    // well.
    for (const bool warmUpFails : {false, true}) {
        PdfThreads threads;
        threads.WarmUp(
            [warmUpFails] {
                if (warmUpFails)
                    throw ELorbeerblatt(QStringLiteral("kein Template"));
                ReportDocument document;
                // The texts in brackets appear in no expected result, so anything left of the
                // warm-up page in a later file breaks the comparison.
                document.pages.push_back(pageOf({QStringLiteral("[Name]"), QStringLiteral("[Verein]")}));
                return document;
            },
            settings);
        QStringList files;
        {
            // The pool works on the threads warmed up above through a plain pointer, so it lives
            // in an inner block and is gone before they are.
            PdfWorkerPool pool({}, false, &threads);
            // Three jobs for each thread the machine is suited to, so that threads come to write
            // more than one file.
            for (int i = 0; i < 3 * QThread::idealThreadCount(); ++i) {
                files << dir.filePath(QStringLiteral("%1-%2.pdf").arg(warmUpFails).arg(i));
                // The job holds names by reference, which is fine because names outlives the pool.
                pool.Add(
                    [&] {
                        ReportDocument document;
                        document.pages.push_back(pageOf(names));
                        return document;
                    },
                    files.back(), settings);
            }
            // The files are complete only after this call, so reading them has to wait for it.
            pool.JoinAll();
        }
        for (const QString &file : files) {
            expectSound(file);
            EXPECT_EQ(pageTexts(file), QStringList {names.join(' ')}) << warmUpFails;
        }
    }
}

TEST(PdfWriter, ShapesAndPicturesStandWhereTheyAreDrawnInTheirColours)
{
    // Squares as a QR code is drawn, a stroked frame and a picture, on an A4 sheet at 72 dpi.
    PdfPageRecorder recorder;
    // The size is in inches. At 72 dpi one painter unit is one point, and also one pixel of the
    // picture that pdftoppm makes below, so the samples use the painter's coordinates.
    recorder.BeginPage(QSizeF(21.0 / 2.54, 29.7 / 2.54), 72);
    {
        // The block ends the painter before TakePage() is called on its device.
        QPainter painter(&recorder);
        painter.fillRect(QRectF(100, 100, 40, 40), Qt::black);
        painter.save();
        painter.translate(200, 100);
        painter.scale(2, 2);
        painter.fillRect(QRectF(0, 0, 20, 20), QColor(0, 0, 255));   // 40 x 40 on the sheet
        painter.restore();
        // The pen is 4 wide and centred on the edge, so the left side covers x from 298 to 302.
        // The sample at (300, 350) lies on it and (350, 350) in the empty inside.
        painter.setPen(QPen(QColor(255, 0, 0), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(300, 300, 100, 100));
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(QColor(0, 160, 0));
        painter.drawImage(QRectF(100, 500, 50, 50), picture);
        QrCode::encode(QStringLiteral("https://lauf.example/pruefen.htm#7K3QZ"))
            .draw(painter, QRectF(300, 500, 120, 120));
        // Overlapping squares in one call stay filled where they overlap; a turned square
        // stands turned.
        painter.save();
        // Without this the pen would add outlines, and the scale of 10 would make them thick
        // enough to hide a gap in the filling.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 160, 0));
        painter.translate(100, 650);
        painter.scale(10, 10);
        // On the sheet these reach from x = 100 to 140 and from 120 to 160. The sample at x = 130
        // lies in the overlap, which an even-odd filling would leave white.
        const QRectF overlapping[] = {QRectF(0, 0, 4, 2), QRectF(2, 0, 4, 2)};
        painter.drawRects(overlapping, 2);
        painter.restore();
        painter.save();
        painter.translate(400, 200);
        // Turned, the square's corners lie 20 * 1.414 = 28.3 from its centre at (400, 200). So
        // (425, 200) is blue and (418, 218) is white, while for an unturned square it would be the
        // other way round.
        painter.rotate(45);
        painter.fillRect(QRectF(-20, -20, 40, 40), QColor(0, 0, 255));
        painter.restore();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("formen.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(PdfFileBytes({recorder.TakePage()}, PdfFileSettings()));
    out.close();
    expectSound(file);
    lbtest::runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     file, dir.filePath(QStringLiteral("s"))});
    const QImage page(dir.filePath(QStringLiteral("s.png")));
    // The samples are only meaningful at one pixel per point: 21 cm are 595.3 points and 29.7 cm
    // are 841.9.
    ASSERT_EQ(page.size(), QSize(595, 842));
    // For most shapes one point lies inside and another just outside, so a shape that is too large
    // or shifted fails as well as a missing one.
    const struct
    {
        int x, y;
        QColor colour;
    } samples[] = {{120, 120, Qt::black},         {95, 120, Qt::white},          {145, 120, Qt::white},
                   {220, 120, QColor(0, 0, 255)}, {245, 145, Qt::white},         {300, 350, QColor(255, 0, 0)},
                   {350, 300, QColor(255, 0, 0)}, {350, 350, Qt::white},         {125, 525, QColor(0, 160, 0)},
                   {125, 560, Qt::white},         {130, 660, QColor(0, 160, 0)}, {165, 660, Qt::white},
                   {425, 200, QColor(0, 0, 255)}, {418, 218, Qt::white}};
    for (const auto &sample : samples) {
        const QColor got = page.pixelColor(sample.x, sample.y);
        // The differences of the three channels are added up and may reach 24, which leaves room
        // for the JPEG picture and the colour conversion.
        EXPECT_LE(std::abs(got.red() - sample.colour.red()) + std::abs(got.green() - sample.colour.green())
                      + std::abs(got.blue() - sample.colour.blue()),
                  24)
            << sample.x << "," << sample.y << ": " << got.name().toStdString();
    }
    // The QR code as the PDF shows it decodes to its text.
    QProcess zbar;
    // The code fills 300 to 420 across and 500 to 620 down. The cut leaves 20 pixels of white on
    // each side, since a reader needs an empty margin around a code.
    page.copy(280, 480, 160, 160).save(dir.filePath(QStringLiteral("qr.png")));
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(QStringLiteral("qr.png"))});
    ASSERT_TRUE(zbar.waitForFinished(30000)) << "zbarimg (zbar-tools) did not run";
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
              QStringLiteral("https://lauf.example/pruefen.htm#7K3QZ"));
}

TEST(PdfWriter, ADocumentLargerThanItsWriteBufferIsWrittenWhole)
{
    // Pages with pictures of their own, together megabytes as JPEG: the document goes
    // to its file in several pieces.
    ReportDocument document;
    // A fixed start makes the noise the same in each run. The seed is carried on from page to
    // page, so each page gets a different picture.
    quint32 seed = 1;
    for (int p = 0; p < 3; ++p) {
        QImage noise(900, 900, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                // The unsigned product wraps at 32 bits, which is well defined and part of the
                // generator. Noise like this hardly shrinks as JPEG, which is what makes the file
                // large.
                seed = seed * 1664525u + 1013904223u;
                line[x] = qRgb(int(seed >> 24), int((seed >> 16) & 255), int((seed >> 8) & 255));
            }
        }
        RecordedPage page = pageOf({QStringLiteral("Seite %1").arg(p + 1)});
        // The layout is copied before it is changed, and the page then points to the copy.
        auto layout = std::make_shared<RecordedLayout>(*page.layout);
        RecordedItem picture;
        picture.kind = RecordedItem::Bitmap;
        picture.left = 1.0;
        picture.top = 3.0;
        picture.width = picture.height = 3.0;
        picture.picture = std::make_shared<const QImage>(noise);
        // Put first, so the picture is item 0 and the text moves to item 1.
        layout->items.insert(layout->items.begin(), picture);
        page.layout = layout;
        // The picture needs an entry in texts too. Without the empty one the page's text would
        // belong to the picture and the text item would have none.
        page.texts.prepend(QString());
        document.pages.push_back(page);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gross.pdf"));
    PdfRenderer settings;
    settings.Render(document, file);
    // 2 << 20 is 2,097,152 bytes. A smaller file would mean that the case of several pieces is not
    // reached.
    EXPECT_GT(QFileInfo(file).size(), 2 << 20);
    expectSound(file);
    EXPECT_EQ(pageTexts(file),
              (QStringList {QStringLiteral("Seite 1"), QStringLiteral("Seite 2"), QStringLiteral("Seite 3")}));
}

TEST(PdfWriter, ALongDocumentMadeOnSeveralThreadsKeepsItsOrderAndOneBackground)
{
    QImage background(400, 560, QImage::Format_RGB32);
    background.fill(QColor(220, 235, 210));
    RecordedItem picture;
    picture.kind = RecordedItem::Bitmap;
    picture.width = 21.0 / 2.54;
    picture.height = 29.7 / 2.54;
    picture.picture = std::make_shared<const QImage>(background);
    // pageOf() supplies a layout with one text item; the picture goes before it, so the texts of
    // each page below begin with an empty entry.
    auto layout = std::make_shared<RecordedLayout>(*pageOf({QString()}).layout);
    layout->items.insert(layout->items.begin(), picture);
    ReportDocument document;
    QStringList expected;
    // All 150 pages share one layout and with it one picture, and differ only in their number. A
    // page out of order or lost shows up in the words.
    for (int i = 0; i < 150; ++i) {
        RecordedPage page;
        page.layout = layout;
        page.texts = QStringList {QString(), QStringLiteral("Seite %1").arg(i + 1)};
        document.pages.push_back(page);
        expected << page.texts[1];
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("alle.pdf"));
    PdfRenderer().Render(document, file);
    expectSound(file);
    EXPECT_EQ(pageTexts(file), expected);
    QPDF pdf;
    pdf.processFile(QFile::encodeName(file).constData());
    // Images are collected by their object number, so pages that refer to the same object add one
    // entry between them. A copy for each page would give 150.
    std::set<QPDFObjGen> images;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
        for (const auto &[name, image] : page.getImages())
            images.insert(image.getObjGen());
    EXPECT_EQ(images.size(), 1u);
}

TEST(PdfWriterDeathTest, OneFilePerAthleteKilledHalfwayLeavesOnlyCompleteFiles)
{
    // In this style the child process starts the test program anew instead of going on from a
    // fork, which would take over only the thread that forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Einzeln"));
    constexpr int Athletes = 60;
    ReportDocument document;
    std::vector<SelectionRun::Row> rows;
    for (int i = 0; i < Athletes; ++i) {
        // Page i belongs to row i; WriteEach() gets both lists and names the file after the row's
        // race and athlete, R1A0.pdf for the first.
        document.pages.push_back(pageOf({QStringLiteral("Athlet %1").arg(i), QStringLiteral("Verein %1").arg(i)}));
        SelectionRun::Row row;
        row.raceId = QStringLiteral("R1");
        row.athleteId = QStringLiteral("A%1").arg(i);
        rows.push_back(row);
    }
    PdfRenderer settings;
    // An older file of one of the names stays whole.
    ReportDocument older;
    older.pages.push_back(pageOf({QStringLiteral("Älter")}));
    // Only the first row is passed, as the older document has a single page.
    CertificatePdf::WriteEach(older, {rows.front()}, settings, folder);
    ASSERT_EQ(pdfsIn(folder).size(), 1);
    // The predicate asks for death by SIGKILL. If the callback never got to half of the
    // certificates, the child would end through _Exit(0) and the expectation would fail.
    EXPECT_EXIT(
        {
            CertificatePdf::WriteEach(document, rows, settings, folder, [](int done, int total) {
                // With 60 certificates this is reached at 30. SIGKILL cannot be caught, so no
                // destructor or other cleanup runs after it.
                if (done >= total / 2)
                    std::raise(SIGKILL);
            });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // Only complete files under the names of certificates; what was in work stays under
    // temporary names, which the next run removes.
    for (const QString &name : pdfsIn(folder))
        expectSound(folder + QLatin1Char('/') + name);
    EXPECT_EQ(pageTexts(folder + QStringLiteral("/R1A0.pdf")), QStringList {QStringLiteral("Älter")});
    // A full run without interruption into the folder that already holds a file of the first name.
    CertificatePdf::WriteEach(document, rows, settings, folder);
    EXPECT_EQ(pdfsIn(folder).size(), Athletes);
    // Counted with hidden files, so 60 means that nothing lies beside the certificates.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), Athletes);
    // The last athlete's file, which shows that pages and rows stay paired to the end.
    EXPECT_EQ(pageTexts(folder + QStringLiteral("/R1A59.pdf")), QStringList {QStringLiteral("Athlet 59 Verein 59")});
}

}   // namespace
