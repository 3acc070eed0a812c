// The certificate page as a value: a template read once, rows read in print order, and the
// one page function that makes a page from them, also from many threads at once.

#include "certificate/CertificatePage.h"
#include "certificate/CertificateSelection.h"
#include "certificate/CertificateTemplate.h"
#include "certificate/PageRenderer.h"
#include "store/Errors.h"
#include "store/ResultRow.h"
#include "tests/support/SqliteFixture.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

lbtest::ResultRow athlete(const char *id, const char *vorname, const char *name, const char *lauf, const char *platz)
{
    // Race and age class are the same for all rows, so their print order is decided by distance
    // and place.
    return lbtest::herbstlaufRow("R1", id, vorname, name, lauf, "W30", platz);
}

class CertificatePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        templatePath = lbtest::makeTemplateFile(dir.path(), QStringLiteral("Bild.jpg"));
        // The template names this picture without a folder, so it has to lie beside it. The macro
        // is needed because a fatal failure inside a helper does not by itself end SetUp.
        ASSERT_NO_FATAL_FAILURE(lbtest::writeBackgroundPicture(dir.filePath(QStringLiteral("Bild.jpg"))));
        // Stored out of print order on purpose: reading must give Anna, Carla, Dora. "10 km" comes
        // before "5 km", so the distance is not ordered by its number, and Dora's first place does
        // not bring her forward.
        resultsPath = lbtest::makeResultsFile(dir.path(),
                                              {
                                                  athlete("7", "Carla", "Zeh", "10 km", "10"),
                                                  athlete("3", "Anna", "Berg", "10 km", "1"),
                                                  athlete("9", "Dora", "Adam", "5 km", "1"),
                                              });
    }

    // Changes the template file itself, so it has an effect only on a template loaded afterwards.
    void sql(const QString &statement) const { lbtest::runSqlite(templatePath, statement); }

    // The text of an element's item on a page.
    static QString textOf(const CertificateTemplate &t, const RecordedPage &page, ElementIndex element)
    {
        // itemElement, the layout's items and a page's texts run in parallel: entry i names the
        // element that item i and text i belong to.
        for (size_t i = 0; i < t.itemElement.size(); ++i)
            if (t.itemElement[i] == element)
                return page.texts.at(int(i));
        // Differs from an empty text, so a check for QString() also proves that the element has an
        // item.
        return QStringLiteral("<no item>");
    }

    static const RecordedItem &itemOf(const CertificateTemplate &t, ElementIndex element)
    {
        for (size_t i = 0; i < t.itemElement.size(); ++i)
            if (t.itemElement[i] == element)
                return t.layout->items[i];
        // A reference must be returned, so a missing item ends the test with an exception. The
        // reference returned above is valid as long as the template's layout lives.
        throw std::logic_error("no item");
    }

    QTemporaryDir dir;
    QString templatePath, resultsPath;
};

TEST_F(CertificatePage, RowsComeInPrintOrderAndFillTheirPage)
{
    const CertificateTemplate t = CertificateTemplate::load(templatePath, dir.path());
    const ResultRows rows = ResultRowReader::ReadInPrintOrder(resultsPath);
    ASSERT_EQ(rows.size(), 3u);
    // Race, age class, distance, numeric place.
    EXPECT_EQ(rows[0].value(QStringLiteral("Vorname")), QStringLiteral("Anna"));
    EXPECT_EQ(rows[1].value(QStringLiteral("vorname")), QStringLiteral("Carla"));   // any letter case
    EXPECT_EQ(rows[2].value(QStringLiteral("Vorname")), QStringLiteral("Dora"));
    EXPECT_TRUE(rows[0].hasColumn(QStringLiteral("Strecke")));                 // the optional columns are added
    EXPECT_EQ(rows[0].value(QStringLiteral("TagDD")), QStringLiteral("18"));   // derived from Datum

    // An empty PageFit gives the real certificate, with the row's values in place of the field
    // names.
    const RecordedPage page = certificatePage(t, rows[0], {});
    EXPECT_EQ(page.layout, t.layout);   // one layout for every page of the template
    EXPECT_EQ(textOf(t, page, ElDTUrkunde), QStringLiteral("Urkunde"));
    EXPECT_EQ(textOf(t, page, ElDSp0), QStringLiteral("Anna Berg"));
    EXPECT_EQ(textOf(t, page, ElDTSubEvent), QStringLiteral("10 km"));
    EXPECT_EQ(page.subject.athleteId, QStringLiteral("3"));
    EXPECT_EQ(page.subject.vorname, QStringLiteral("Anna"));

    // With the flag set, the field names stay in the text as the template has them, and the page
    // names no athlete although a row was passed.
    const RecordedPage names = certificatePage(t, rows[0], PageFit {true});
    EXPECT_EQ(textOf(t, names, ElDSp0), QStringLiteral("[Vorname] [Name]"));
    EXPECT_TRUE(names.subject.athleteId.isEmpty());

    // The background is the picture beside the template, over the whole sheet.
    ASSERT_EQ(t.layout->items.front().kind, RecordedItem::Bitmap);
    EXPECT_TRUE(t.layout->items.front().picture);
    // The sheet is 21 cm wide and items are measured in inches: 21 / 2.54 = 8.27.
    EXPECT_NEAR(t.layout->items.front().width, 21.0 / 2.54, 1e-9);
}

TEST_F(CertificatePage, ChosenRowsAreThoseOfTheChoiceInPrintOrder)
{
    // "007" must find athlete 7, so numbers are compared without their leading zeros. The choice
    // names 9 first, yet Zeh (7, 10 km) comes before Adam (9, 5 km), because the file's print
    // order counts and not the order of the choice.
    const CertificateSelection chosen = CertificateSelection::Athletes({"9", "007"});
    const ResultRows rows = ResultRowReader::ReadInPrintOrder(resultsPath, [&chosen](const ResultRow &row) {
        return chosen.MatchesValues(row.value(QStringLiteral("AthleteID")), row.value(QStringLiteral("Lauf")));
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(QStringLiteral("Name")), QStringLiteral("Zeh"));
    EXPECT_EQ(rows[1].value(QStringLiteral("Name")), QStringLiteral("Adam"));
}

TEST_F(CertificatePage, TemplateValuesAreTypedAndLaidOut)
{
    // The numbers are written as text, so loading has to convert them. One element gets unusual
    // values and another loses its row, which covers both in a single load.
    sql(QStringLiteral("UPDATE Textfields SET PosX = '12.5', PosY = '100', Width = '0', Zentriert = 'N', Fett = 'y', "
                       "Visible = 'n' WHERE Element = 'DSp2';"
                       "DELETE FROM Textfields WHERE Element = 'DSp3';"));
    const CertificateTemplate t = CertificateTemplate::load(templatePath, dir.path());
    const CertificateElement &sp2 = t.elements[ElDSp2];
    EXPECT_DOUBLE_EQ(sp2.x, 12.5);
    EXPECT_FALSE(sp2.centred);
    EXPECT_TRUE(sp2.bold);   // a flag is "Y" in any letter case
    EXPECT_FALSE(sp2.visible);

    const RecordedItem &item = itemOf(t, ElDSp2);
    // Positions are millimetres and are moved by a fixed offset before they become inches: (6 +
    // 12.5) / 25.4 = 0.728.
    EXPECT_NEAR(item.left, (6.0 + 12.5) / 25.4, 1e-9);
    // Downwards the offsets are +5 and -8, so 100 mm becomes 97 / 25.4 = 3.819 inches.
    EXPECT_NEAR(item.top, (5.0 + 100 - 8) / 25.4, 1e-9);
    // Here 12.5 mm are 1.25 cm, or 0.492 inches, and that figure is subtracted from 21 as it
    // stands: 20.508 / 2.54 = 8.074 inches. The check pins exactly this result.
    EXPECT_NEAR(item.width, (21.0 - 1.25 / 2.54) / 2.54, 1e-9);   // no width: to 21, the left taken in inches
    EXPECT_EQ(item.justify, PrintJustify::pjLeft);

    const ResultRows rows = ResultRowReader::ReadInPrintOrder(resultsPath);
    const RecordedPage page = certificatePage(t, rows.at(0), {});
    // The hidden element keeps its item in the layout and only its text is empty, so texts and
    // items still match by index.
    EXPECT_EQ(textOf(t, page, ElDSp2), QString());   // not visible
    // Without its row the element keeps the report's design and prints nothing.
    EXPECT_FALSE(t.elements[ElDSp3].present);
    EXPECT_EQ(textOf(t, page, ElDSp3), QString());
    // The width is the report's own 50 mm, 1.97 inches, as there is no row to replace it.
    EXPECT_NEAR(itemOf(t, ElDSp3).width, 50 / 25.4, 1e-9);
}

TEST_F(CertificatePage, UnreadableTemplatesRaiseWithTheirReason)
{
    struct Case
    {
        const char *what;
        const char *statement;
        QString message;   // empty: any text
    };
    // Only the missing Template row has a fixed message; for the others it is enough that the
    // error carries some text.
    const std::vector<Case> cases = {
        {"no Template row", "DELETE FROM Template;", CertificateTemplate::NotReadableText},
        {"position no number", "UPDATE Textfields SET PosX = 'links' WHERE Element = 'DSp0';", {}},
        {"no Inhalt column", "ALTER TABLE Textfields DROP COLUMN Inhalt;", {}},
        {"no Visible column", "ALTER TABLE Textfields DROP COLUMN Visible;", {}},
    };
    for (const Case &c : cases) {
        // Every case damages a fresh file named after it, so the damage of one case cannot cause
        // the error of the next.
        const QString file = lbtest::makeTemplateFile(dir.path(), QStringLiteral("Bild.jpg"),
                                                      QStringLiteral("%1.abs").arg(QString::fromLatin1(c.what)));
        lbtest::runSqlite(file, QString::fromLatin1(c.statement));
        try {
            CertificateTemplate::load(file, dir.path());
            // Not fatal, so the remaining cases still run when one template loads without an
            // error.
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const ELorbeerblatt &e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message) << c.what;
            }
        }
    }
    EXPECT_THROW(CertificateTemplate::load(dir.filePath(QStringLiteral("fehlt.abs")), dir.path()), ELorbeerblatt);
    // The row reader is expected to raise EABSError for a missing file, where the template raises
    // ELorbeerblatt.
    EXPECT_THROW(ResultRowReader::ReadInPrintOrder(dir.filePath(QStringLiteral("fehlt.abs"))), EABSError);
}

// The page, drawn on a sheet of 40 dots per inch.
QImage drawn(const RecordedPage &page)
{
    // The conversion to int cuts the fraction off: 330.7 by 467.7 dots become 330 by 467.
    QImage image(int(21.0 / 2.54 * 40), int(29.7 / 2.54 * 40), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A renderer of its own for each call, so threads that draw at the same time share no fonts or
    // layouts kept in a renderer.
    PageRenderer().Draw(painter, page, 40);
    return image;
}

TEST_F(CertificatePage, EightThreadsMakeAndDrawTheSamePage)
{
    const CertificateTemplate t = CertificateTemplate::load(templatePath, dir.path());
    const ResultRows rows = ResultRowReader::ReadInPrintOrder(resultsPath);
    // Made and drawn on this thread before the others start, as the measure for all of them.
    const RecordedPage expected = certificatePage(t, rows.at(1), {});
    const QImage expectedImage = drawn(expected);

    constexpr int Threads = 8, Rounds = 20;
    // Sized before the threads start and never resized after that. Each thread appends to its own
    // inner vector alone, so no lock is needed.
    std::vector<std::vector<RecordedPage>> made(Threads);
    std::vector<std::vector<QImage>> images(Threads);
    std::atomic<int> ready {0};
    std::vector<std::thread> threads;
    // The thread's number is captured by value because the loop goes on changing n; the rest is
    // captured by reference and must outlive the threads.
    for (int n = 0; n < Threads; ++n)
        threads.emplace_back([&, n] {
            // Each thread counts itself in and then spins until all eight are there, so that their
            // first pages are made at the same time.
            ++ready;
            while (ready < Threads) {}   // start together
            for (int r = 0; r < Rounds; ++r) {
                made[size_t(n)].push_back(certificatePage(t, rows.at(1), {}));
                images[size_t(n)].push_back(drawn(made[size_t(n)].back()));
            }
        });
    // All threads must have ended before their results are read below, and before the locals they
    // refer to go away.
    for (std::thread &thread : threads)
        thread.join();
    for (int n = 0; n < Threads; ++n) {
        for (int r = 0; r < Rounds; ++r) {
            const RecordedPage &page = made[size_t(n)][size_t(r)];
            ASSERT_EQ(page.texts, expected.texts);
            // The pages of all threads share the template's one layout instead of holding copies
            // of it.
            ASSERT_EQ(page.layout, expected.layout);
            ASSERT_EQ(page.subject.athleteId, expected.subject.athleteId);
            ASSERT_TRUE(images[size_t(n)][size_t(r)] == expectedImage) << "thread " << n << ", round " << r;
        }
    }
    // The comparisons above show only that the pages are alike; this one shows that the common
    // page is the right one, that of the second row in print order.
    EXPECT_EQ(textOf(t, expected, ElDSp0), QStringLiteral("Carla Zeh"));
}

}   // namespace
