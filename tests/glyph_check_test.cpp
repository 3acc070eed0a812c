// The check for characters that no installed font can draw: a character no font has is named
// with its athlete before a print run, the run still makes every page; characters the
// installed fonts have, and those that draw nothing, are not named.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/GlyphCheck.h"
#include "certificate/OutputCommands.h"
#include "store/Errors.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using lbtest::u;

namespace {

// A code point that Unicode leaves unassigned in the Greek block: no font has it.
const char32_t Unassigned = 0x0378;

QString withUnassigned(const char *before)
{
    return u(before) + QString::fromUcs4(&Unassigned, 1);
}

}   // namespace

TEST(GlyphCheck, NamesOnlyCharactersNoInstalledFontHas)
{
    // Polish, Czech, Turkish, Vietnamese, Greek and Cyrillic names: the installed fonts have them.
    EXPECT_TRUE(GlyphCheck::Missing(u("Łucja Wąsowska, Jiří Dvořák, Çağrı Öztürk, Nguyễn Thị Ánh, ǅemal")).isEmpty());
    EXPECT_TRUE(GlyphCheck::Missing(u("Σωκράτης Παπαδόπουλος, Дмитрий Шостакович")).isEmpty());
    // Spaces, joiners and the like draw nothing.
    EXPECT_TRUE(GlyphCheck::Missing(u("a\u200Bb\u00A0c\uFEFFd\tе\uFE0F")).isEmpty());

    const QString text = withUnassigned("Zoë ") + QString::fromUcs4(&Unassigned, 1);
    EXPECT_EQ(GlyphCheck::Missing(text), QList<char32_t>({Unassigned}));
    EXPECT_EQ(GlyphCheck::Warning(u("112"), U'ǅ'), u("Startnr. 112: „ǅ“ kann keine Schrift darstellen"));
}

// A print run of the given results into a kept preview, with the warnings it shows.
struct PrintRun
{
    QTemporaryDir dir;
    DataCore core;
    lbtest::KeepPreview preview;
    lbtest::FakeOutputHost host;

    void Run(const std::vector<lbtest::ResultRow> &rows)
    {
        core.ProgramDir = lbtest::programDir();
        core.Reports.SetOutputDevices(&preview);
        host.templatePath = lbtest::makeTemplateFile(dir.path());
        host.resultsPath = lbtest::makeResultsFile(dir.path(), rows);
        CommandGate gate;
        OutputCommands commands {core, host, gate};
        commands.RunCommand(OutputKind::Print);
    }
};

TEST(GlyphCheck, APrintRunNamesTheAthleteAndCharacterAndMakesEveryPage)
{
    lbtest::MessageRecorder messages;
    lbtest::ResultRow odd = lbtest::herbstlaufRow("R1", "112", "Zoë", "x", "10 km", "M40", "2");
    odd.name = withUnassigned("Nguyễn");
    PrintRun run;
    try {
        run.Run({lbtest::herbstlaufRow("R1", "17", "Łucja", "Wąsowska", "10 km", "W20", "1"), odd});
    } catch (const ELorbeerblatt &e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(run.host.glyphWarnings,
              QStringList {QStringLiteral("Startnr. 112: \u201E") + QString::fromUcs4(&Unassigned, 1)
                           + QStringLiteral("\u201C kann keine Schrift darstellen")});
    EXPECT_EQ(run.preview.shown.pages.size(), 2u);
}

TEST(GlyphCheck, ALargeRunListsItsWarningsInPrintOrder)
{
    // Enough athletes for the check to run in parts; the warnings still come in print order,
    // each athlete and character once.
    std::vector<lbtest::ResultRow> rows;
    for (int place = 1; place <= 1200; ++place) {
        const QByteArray id = QByteArray::number(place);
        rows.push_back(lbtest::herbstlaufRow("R1", id.constData(), "Vera", "Berg", "10 km", "W20", id.constData()));
    }
    // Listed against print order, which is by place.
    rows[1099].name = withUnassigned("Nguyễn");
    rows[1099].verein = withUnassigned("LG");
    rows[49].vorname = withUnassigned("Zoë");
    PrintRun run;
    run.Run(rows);
    const QString character = QString::fromUcs4(&Unassigned, 1);
    EXPECT_EQ(
        run.host.glyphWarnings,
        QStringList({QStringLiteral("Startnr. 50: \u201E%1\u201C kann keine Schrift darstellen").arg(character),
                     QStringLiteral("Startnr. 1100: \u201E%1\u201C kann keine Schrift darstellen").arg(character)}));
    EXPECT_EQ(run.preview.shown.pages.size(), 1200u);
}
