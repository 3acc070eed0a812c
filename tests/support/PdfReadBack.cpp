/*
 * Runs command-line tools for the tests and turns the word boxes that pdftotext prints into one
 * list of words per page. A tool that fails adds a test failure and yields empty text, so pdfWords
 * then returns no pages and the calling test goes on.
 */
#include "tests/support/PdfReadBack.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lbtest {

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait is also false when the program could not be started at all, for example because it
    // is not installed.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<PdfPageWords> pdfWords(const QString &pdf)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<PdfPageWords> pages;
    // Page starts and words share one pattern, so the matches come in document order and a word
    // belongs to the page matched last.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            continue;   // not below a page: not a word of the document
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        pages.back().push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                m.captured(4).toDouble()});
    }
    return pages;
}

}   // namespace lbtest
