// The finish-line server in the windows: "Datei" > "Urkunden-Server starten/beenden" opens
// the status panel with the address, its QR code and the PIN; a job of the timing software
// is served at the next request; the kiosk prints on the printer of the status bar through
// the command gate; the same menu item ends the server.

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "store/RegistrySettings.h"
#include "tests/support/EventLoop.h"
#include "tests/support/HttpClient.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "ui/ConfigurationDialog.h"
#include "ui/ServerPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>

namespace {

class RecordingPrinter : public ReportOutputDevices
{
public:
    QStringList printed;   // the first text of each printed page
    QString printedOn;
    void Preview(const ReportDocument &, ReportSystem &) override {}
    int Print(const ReportDocument &document, ReportSystem &system) override
    {
        printedOn = system.PrinterName();
        for (const RecordedPage &page : document.pages)
            printed << page.texts.join(QLatin1Char('|'));
        return int(document.pages.size());
    }
    void Status(const QString &, ReportSystem &) override {}
    std::vector<PrinterEntry> Printers() const override { return {{QStringLiteral("Zieldrucker"), QString()}}; }
};

// The answer of a request made on another thread while this one keeps the windows going.
lbtest::HttpResponse whileServing(std::function<lbtest::HttpResponse()> request)
{
    // The async policy forces a thread of its own. A deferred call would run only inside get(), on
    // this thread, and the windows would stand still meanwhile.
    auto answer = std::async(std::launch::async, std::move(request));
    // A wait of zero seconds merely asks whether the answer is there, so the polling never blocks
    // the event loop.
    lbtest::waitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return answer.get();
}

// Sets the server to a free port on 127.0.0.1 with the PIN 246810; returns the port.
quint16 serveOnLoopback()
{
    const quint16 port = lbtest::FreePort();
    QSettings settings;
    settings.setValue(QStringLiteral("Server/Port"), port);
    settings.setValue(QStringLiteral("Server/Bind"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("Server/PIN"), QStringLiteral("246810"));
    return port;
}

TEST(ServerPanelTest, MenuStartsServesJobsPrintsAtTheKioskAndEnds)
{
    QFile::remove(RegistrySettings::SettingsFileFor(MainWindow::IniBaseKey() + QStringLiteral("\\Files")));
    QTemporaryDir dir;
    lbtest::MessageRecorder messages;
    const quint16 port = serveOnLoopback();
    auto program = std::make_unique<Program>();
    MainWindow &main = program->Window();
    main.show();
    ASSERT_TRUE(lbtest::waitFor([&] { return main.Started(); }));
    program->Config().EdDBTemplate->setText(lbtest::makeTemplateFile(dir.path()));
    program->Config().EdDBNames->setText(
        lbtest::makeResultsFile(dir.path(), {lbtest::herbstlaufRow("R1", "A1", "Anna", "Berg", "10 km", "W30", "1")}));
    program->Module().ProgramDir = lbtest::programDir();
    RecordingPrinter printer;
    program->Module().Reports.SetOutputDevices(&printer);
    lbtest::MainWidgets(main).CBShowPrintPreview->setChecked(false);
    main.SetCurrentPrinter(QStringLiteral("Zieldrucker"));

    EXPECT_EQ(lbtest::MainWidgets(main).ServerAction->text(), QStringLiteral("Urkunden-Server starten/beenden"));
    lbtest::MainWidgets(main).ServerAction->trigger();
    ServerPanel *panel = main.ServerStatus();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->ServerRunning()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->AddressText().contains(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_TRUE(panel->findChild<QLabel *>(QStringLiteral("LBPin"))->text().contains(QStringLiteral("246810")));
    EXPECT_FALSE(panel->findChild<QLabel *>(QStringLiteral("LBQrCode"))->pixmap().isNull());

    EXPECT_EQ(whileServing([&] { return lbtest::Get(port, "/urkunde?startnr=A1&name=Berg"); }).status, 200);

    // A job of the timing software replaces the results; the next request sees it.
    const QByteArray job =
        "{\"JIDS\":\"LBB1A62693C\",\"DBNAMES\":{\"CLEAR\":\"ALL\",\"ADD\":[{\"RID\":\"R1\","
        "\"AID\":\"B2\",\"FNAME\":\"Nora\",\"NNAME\":\"Neumann\"}],\"WEB\":\"\"},\"SDIJ\":\"LBB1A62693C\"}";
    const QString results = program->Config().EdDBNames->text();
    const auto rows = [&] { return lbtest::querySqlite(results, QStringLiteral("SELECT AthleteID FROM RaceRecords")); };
    program->Module().UDPJsonTx.SendData(job.constData(), int(job.size()));
    ASSERT_TRUE(lbtest::waitFor([&] { return rows().size() == 1 && rows()[0][0] == QStringLiteral("B2"); }, 10000));
    EXPECT_EQ(whileServing([&] { return lbtest::Get(port, "/urkunde?startnr=A1&name=Berg"); }).status, 404);
    EXPECT_EQ(whileServing([&] { return lbtest::Get(port, "/urkunde?startnr=B2&name=neu"); }).status, 200);

    const lbtest::HttpResponse wrong =
        whileServing([&] { return lbtest::PostForm(port, "/kiosk", "startnr=B2&pin=111111"); });
    EXPECT_EQ(wrong.status, 403);
    EXPECT_TRUE(printer.printed.isEmpty());
    const lbtest::HttpResponse printed =
        whileServing([&] { return lbtest::PostForm(port, "/kiosk", "startnr=B2&pin=246810"); });
    EXPECT_EQ(printed.status, 200) << printed.body.constData();
    ASSERT_EQ(printer.printed.size(), 1);
    EXPECT_TRUE(printer.printed[0].contains(QStringLiteral("Neumann"))) << printer.printed[0].toStdString();
    EXPECT_EQ(printer.printedOn, QStringLiteral("Zieldrucker"));
    lbtest::waitFor([&] { return panel->CountText().contains(QStringLiteral("Nachdrucke: 1")); }, 3000);
    EXPECT_TRUE(panel->CountText().contains(QStringLiteral("Nachdrucke: 1"))) << panel->CountText().toStdString();

    // The panel's settings are written and the server starts again with them.
    EXPECT_EQ(panel->EdPin->text(), QStringLiteral("246810"));
    panel->EdWlan->setText(QStringLiteral("Zielbereich"));
    panel->CBNurStartnummer->setChecked(true);
    panel->ApplySettings();
    ASSERT_TRUE(panel->ServerRunning());
    EXPECT_EQ(QSettings().value(QStringLiteral("Server/WlanName")).toString(), QStringLiteral("Zielbereich"));
    const lbtest::HttpResponse front = whileServing([&] { return lbtest::Get(port, "/"); });
    EXPECT_EQ(front.status, 200);
    EXPECT_LT(front.body.indexOf("Nachname"), 0);
    EXPECT_EQ(whileServing([&] { return lbtest::Get(port, "/urkunde?startnr=B2"); }).status, 200);

    lbtest::MainWidgets(main).ServerAction->trigger();
    EXPECT_FALSE(panel->ServerRunning());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(lbtest::Get(port, "/").status, 0);

    program->Module().Reports.SetOutputDevices(&program->Module().ReportOutput);
    program.reset();
}

// "Server beenden" pressed while a kiosk print shows its progress ends the server once the
// print is done, instead of waiting inside the print for the server thread that waits for it.
TEST(ServerPanelTest, StoppingDuringAKioskPrintEndsTheServerAfterThePrint)
{
    QTemporaryDir dir;
    lbtest::MessageRecorder messages;
    const quint16 port = serveOnLoopback();
    const QString templatePath = lbtest::makeTemplateFile(dir.path());
    const QString resultsPath =
        lbtest::makeResultsFile(dir.path(), {lbtest::herbstlaufRow("R1", "A1", "Anna", "Berg", "10 km", "W30", "1")});
    ServerPanel *panel = nullptr;
    int prints = 0;
    ServerPanel::Hooks hooks;
    hooks.templatePath = [&] { return templatePath; };
    hooks.resultsPath = [&] { return resultsPath; };
    hooks.printerName = [] { return QStringLiteral("Zieldrucker"); };
    hooks.print = [&](const QString &) {
        ++prints;
        panel->StopServer();
        EXPECT_TRUE(panel->ServerRunning());
        return QString();
    };
    ServerPanel owner(hooks);
    panel = &owner;
    ASSERT_TRUE(panel->StartServer()) << messages.texts().join('|').toStdString();

    const lbtest::HttpResponse printed =
        whileServing([&] { return lbtest::PostForm(port, "/kiosk", "startnr=A1&pin=246810"); });
    // The answer is on its way as the server ends: it arrives, or the ending closes its connection.
    EXPECT_TRUE(printed.status == 200 || printed.status == 0) << printed.status;
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(lbtest::waitFor([&] { return !panel->ServerRunning(); }, 5000));
    EXPECT_EQ(lbtest::Get(port, "/").status, 0);
}

}   // namespace
