// Fuzz target of the job intake's datagram handling, on real SQLite files in a scratch folder.
// The input is the job text of the timing software (up to one datagram's size). It is handed
// to a fresh intake twice: once whole from the configured sender 127.0.0.1, and once cut into
// pieces (the cuts fall inside the first value; the piece that completes it carries the rest),
// with the whole text and a copy of every piece sent from 127.0.0.2 as well.
// Properties: both ways leave the same rows in the results file and start the same commands
// (datagrams from another sender change nothing); every value written is cleaned (no
// backslash, NUL or double quote reaches the file).

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "net/JobIntake.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstring>

namespace {

const QString Configured = QStringLiteral("127.0.0.1");
const QString Foreign = QStringLiteral("127.0.0.2");

struct Files
{
    QString baseTemplate, baseResults, templatePath, resultsPath;
};

const Files &files()
{
    static const Files made = [] {
        lbfuzz::StartApplication();
        const QDir dir(lbfuzz::ScratchDir());
        Files f {dir.filePath(QStringLiteral("base-template.abs")), dir.filePath(QStringLiteral("base-results.abs")),
                 dir.filePath(QStringLiteral("UTemplate001.abs")), dir.filePath(QStringLiteral("Results.abs"))};
        lbfuzz::RunSqliteScript(f.baseTemplate, lbfuzz::SourceFile("data/sql/UTemplate001.sql"));
        lbfuzz::RunSqliteScript(f.baseResults, lbfuzz::SourceFile("data/sql/Results.sql"));
        return f;
    }();
    return made;
}

struct Outcome
{
    std::vector<QStringList> rows;
    std::vector<OutputKind> commands;
    bool operator==(const Outcome &other) const { return rows == other.rows && commands == other.commands; }
};

QString describe(const Outcome &o)
{
    QStringList commands;
    for (const OutputKind kind : o.commands)
        commands << (kind == OutputKind::Print ? QStringLiteral("PRINT") : QStringLiteral("WEB"));
    return QStringLiteral("%1 rows, commands %2").arg(o.rows.size()).arg(commands.join(QLatin1Char(',')));
}

Outcome deliver(const std::vector<std::pair<QString, QByteArray>> &datagrams)
{
    const Files &f = files();
    for (const auto &[base, path] :
         {std::pair(f.baseTemplate, f.templatePath), std::pair(f.baseResults, f.resultsPath)}) {
        QFile::remove(path);
        if (!QFile::copy(base, path))
            lbfuzz::Fail("the scratch database files can be copied", path);
    }
    Outcome outcome;
    {
        DataCore core;
        CommandGate gate;
        JobIntake intake(
            core, gate, [&f] { return f.templatePath; }, [&f] { return f.resultsPath; },
            [&outcome](OutputKind kind) { outcome.commands.push_back(kind); });
        DatagramBuffer buffer;
        for (const auto &[host, bytes] : datagrams) {
            std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
            intake.UDPJsonReceive(host, 44002, buffer, int(bytes.size()));
        }
    }
    outcome.rows = lbfuzz::ReadRows(f.resultsPath, "SELECT * FROM RaceRecords ORDER BY rowid");
    return outcome;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(qMin(size, sizeof(DatagramBuffer))));

    JsonCompletionScanner scanner;
    const qsizetype end = scanner.Feed(text) == JsonCompletionScanner::State::Complete ? scanner.End() : text.size();

    // Cuts that follow from the text itself, so every input is cut its own way.
    quint32 state = quint32(text.size()) * 2654435761u + 7;
    for (const char c : text)
        state = state * 31 + quint8(c);
    std::vector<std::pair<QString, QByteArray>> pieces {{Foreign, text}};
    if (text.isEmpty())
        pieces.push_back({Configured, text});
    for (qsizetype at = 0; at < text.size();) {
        state = state * 1103515245u + 12345u;
        qsizetype length = 1 + qsizetype((state >> 16) % 512);
        if (at + length >= end)
            length = text.size() - at;   // the piece that completes the first value carries the rest
        const QByteArray piece = text.mid(at, length);
        pieces.push_back({Foreign, piece});
        pieces.push_back({Configured, piece});
        at += length;
    }

    const Outcome whole = deliver({{Configured, text}});
    const Outcome cut = deliver(pieces);
    LB_FUZZ_CHECK(whole == cut,
                  describe(whole) + QStringLiteral(" whole, ") + describe(cut) + QStringLiteral(" in pieces"));
    for (const QStringList &row : whole.rows) {
        for (const QString &value : row)
            LB_FUZZ_CHECK(!value.contains(QLatin1Char('\\')) && !value.contains(QChar(0))
                              && !value.contains(QLatin1Char('"')),
                          value);
    }
    return 0;
}
