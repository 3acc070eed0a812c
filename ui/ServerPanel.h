#pragma once
// The status panel of the finish-line server in the windows: the addresses phones can open
// with the QR code of the first, requests and certificates served, the last errors, the
// kiosk's PIN and "Plakat drucken". It owns the server while it runs.

#include "net/CertificateServer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

class ServerPanel : public QDialog
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<QString()> templatePath, resultsPath, printerName;
        // Prints the certificates of the start number on the UI thread; returns the German
        // reason when nothing was printed.
        std::function<QString(const QString &athleteId)> print;
    };
    ServerPanel(Hooks hooks, QWidget *parent = nullptr);
    ~ServerPanel() override;

    // Starts the server with the settings (a box says why when it cannot) and shows the panel.
    bool StartServer();
    void StopServer();
    bool ServerRunning() const { return m_server && m_server->Running(); }
    CertificateServer *Server() const { return m_server.get(); }

    // Prints the poster on the printer of the status bar.
    void PrintPoster();
    // Writes the settings as the panel's fields show them and starts the server again with them.
    void ApplySettings();

    // The settings' fields.
    QLineEdit *EdWlan = nullptr;
    QLineEdit *EdPin = nullptr;
    QSpinBox *SEPort = nullptr;
    QCheckBox *CBNurStartnummer = nullptr;
    QCheckBox *CBVerlinken = nullptr;

    // The panel's texts as shown, for tests.
    QString AddressText() const;
    QString CountText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void showSettings(const ServeSettings &settings);

    QString printAtKiosk(const QString &athleteId);

    Hooks m_hooks;
    std::unique_ptr<CertificateServer> m_server;
    bool m_kioskPrinting = false;
    bool m_stopWhenPrinted = false;
    QLabel *m_addresses = nullptr;
    QLabel *m_qr = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_errors = nullptr;
    QLabel *m_pin = nullptr;
    QPushButton *m_poster = nullptr;
    QPushButton *m_stop = nullptr;
    QTimer *m_timer = nullptr;
};
