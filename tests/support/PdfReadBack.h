#pragma once
// PDF files read back with the poppler tools.

#include <QString>
#include <QStringList>
#include <vector>

namespace lbtest {

// Runs a command-line tool to its end and gives its standard output; fails the test (and
// gives nothing) when the tool does not end within a minute or ends with an error.
QString runTool(const QString &program, const QStringList &arguments);

// A word as pdftotext -bbox places it, in points from the page's top-left corner.
struct PdfWord
{
    QString text;
    double xMin, yMin, xMax, yMax;
};
using PdfPageWords = std::vector<PdfWord>;

// The words of each page of a PDF file, in the order pdftotext gives them ("&amp;" read as "&").
std::vector<PdfPageWords> pdfWords(const QString &pdf);

}   // namespace lbtest
