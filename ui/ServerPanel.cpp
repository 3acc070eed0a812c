/*
 * Builds the dialog, starts and ends a CertificateServer on request, and polls it once a second
 * for its counts and errors. The hooks supply file paths, the printer and the print job, and are
 * called again at each use, so a changed path takes effect while the server runs. Control normally
 * goes from StartServer through the timer's refresh to StopServer, with m_server null outside that
 * span. Kiosk prints come from a server thread but are run on the panel's thread, and two flags
 * shared by printAtKiosk and StopServer keep a stop from falling into the middle of one.
 */
#include "ui/ServerPanel.h"

#include "certificate/QrCode.h"
#include "store/UserMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// Only builds the widgets and their connections. No server runs yet, the timer stands still, and
// the settings' fields stay unfilled until StartServer calls showSettings.
ServerPanel::ServerPanel(Hooks hooks, QWidget *parent) : QDialog(parent), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("ServerPanel"));
    setWindowTitle(QStringLiteral("Urkunden-Server"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("LBQrCode"));
    m_qr->setFixedSize(180, 180);
    // The label keeps its fixed 180 by 180 size and stretches the pixmap to fit, so a code with
    // more modules does not change the layout.
    m_qr->setScaledContents(true);
    top->addWidget(m_qr);
    auto *texts = new QVBoxLayout;
    m_addresses = new QLabel(this);
    m_addresses->setObjectName(QStringLiteral("LBAdressen"));
    m_addresses->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("LBZahlen"));
    m_pin = new QLabel(this);
    m_pin->setObjectName(QStringLiteral("LBPin"));
    m_pin->setWordWrap(true);
    m_pin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_addresses);
    texts->addWidget(m_counts);
    texts->addWidget(m_pin);
    texts->addStretch();
    top->addLayout(texts, 1);
    layout->addLayout(top);
    m_errors = new QLabel(this);
    m_errors->setObjectName(QStringLiteral("LBFehler"));
    m_errors->setWordWrap(true);
    layout->addWidget(m_errors);
    auto *form = new QFormLayout;
    EdWlan = new QLineEdit(this);
    EdWlan->setObjectName(QStringLiteral("EdWlan"));
    EdWlan->setMaxLength(64);
    EdPin = new QLineEdit(this);
    EdPin->setObjectName(QStringLiteral("EdPin"));
    // The validator blocks letters while typing, but lets a PIN that is still too short stand:
    // "123" can be on its way to "1234". ApplySettings therefore has to ask hasAcceptableInput
    // before it stores anything.
    EdPin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{4,12}")), EdPin));
    SEPort = new QSpinBox(this);
    SEPort->setObjectName(QStringLiteral("SEPort"));
    // The upper end is the largest value a quint16 holds, so the cast in ApplySettings loses
    // nothing.
    SEPort->setRange(1, 65535);
    CBNurStartnummer = new QCheckBox(QStringLiteral("Urkunde nur mit Startnummer"), this);
    CBNurStartnummer->setObjectName(QStringLiteral("CBNurStartnummer"));
    CBVerlinken = new QCheckBox(QStringLiteral("Ergebnisliste verlinkt jede Urkunde"), this);
    CBVerlinken->setObjectName(QStringLiteral("CBVerlinken"));
    form->addRow(QStringLiteral("WLAN-Name (für das Plakat):"), EdWlan);
    form->addRow(QStringLiteral("PIN:"), EdPin);
    form->addRow(QStringLiteral("Port:"), SEPort);
    form->addRow(CBNurStartnummer);
    form->addRow(CBVerlinken);
    layout->addLayout(form);
    auto *apply = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply->setObjectName(QStringLiteral("BBUebernehmen"));
    layout->addWidget(apply, 0, Qt::AlignRight);
    connect(apply, &QPushButton::clicked, this, lb::showingErrors([this] { ApplySettings(); }));

    auto *buttons = new QHBoxLayout;
    m_poster = new QPushButton(QStringLiteral("Plakat drucken"), this);
    m_poster->setObjectName(QStringLiteral("BBPlakat"));
    m_stop = new QPushButton(QStringLiteral("Server beenden"), this);
    m_stop->setObjectName(QStringLiteral("BBBeenden"));
    buttons->addWidget(m_poster);
    buttons->addStretch();
    buttons->addWidget(m_stop);
    layout->addLayout(buttons);
    connect(m_poster, &QPushButton::clicked, this, lb::showingErrors([this] { PrintPoster(); }));
    connect(m_stop, &QPushButton::clicked, this, lb::showingErrors([this] { StopServer(); }));
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

// Runs while the label and timer children still exist, since StopServer uses the timer and QObject
// deletes children only after this body.
ServerPanel::~ServerPanel()
{
    StopServer();
}

// Returns true when a server runs afterwards, including one that was already running; that one is
// only brought to the front and keeps its settings.
bool ServerPanel::StartServer()
{
    if (ServerRunning()) {
        show();
        raise();
        return true;
    }
    const ServeSettings settings = ServeSettings::Read();
    showSettings(settings);
    auto server = std::make_unique<CertificateServer>(settings);
    server->SetFiles(m_hooks.templatePath(), m_hooks.resultsPath());
    // The callback needs the server's address after the unique_ptr has been moved into m_server.
    // Moving the pointer leaves the object where it is, so raw stays valid as long as the server
    // lives.
    CertificateServer *raw = server.get();
    server->SetKioskPrint([this, raw](const QString &athleteId) {
        return raw->RunOn(this, [this, athleteId] { return printAtKiosk(athleteId); });
    });
    // An empty text means success. On failure the local unique_ptr destroys the new server on
    // return, and m_server, the timer and the panel's visibility stay as they were.
    const QString failed = server->Start();
    if (!failed.isEmpty()) {
        lb::showError(lb::programName(),
                      failed + QStringLiteral("\nBitte in den Einstellungen einen anderen Port wählen."));
        return false;
    }
    m_server = std::move(server);
    const QStringList addresses = m_server->Addresses();
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    m_qr->setPixmap(QPixmap::fromImage(QrCode::encode(addresses.value(0)).image(6)));
    QStringList shown;
    for (const QString &address : addresses)
        shown << address;
    m_addresses->setText(QStringLiteral("Erreichbar unter:\n") + shown.join(QLatin1Char('\n')));
    m_pin->setText(QStringLiteral("PIN für den Nachdruck (/kiosk): %1\nDie PIN hält Vorbeigehende fern, nicht "
                                  "jemanden, der im offenen WLAN mithört.")
                       .arg(m_server->Settings().pin));
    m_server->Preload();
    // Fills the counts at once; the timer's first tick comes only after a second.
    refresh();
    m_timer->start(1000);
    show();
    raise();
    return true;
}

void ServerPanel::showSettings(const ServeSettings &settings)
{
    EdWlan->setText(settings.wifiName);
    EdPin->setText(settings.pin);
    SEPort->setValue(settings.port);
    CBNurStartnummer->setChecked(settings.startNumberOnly);
    CBVerlinken->setChecked(settings.linkCertificates);
}

void ServerPanel::ApplySettings()
{
    // Starts from the stored settings, so whatever has no field in the panel is written back
    // unchanged.
    ServeSettings settings = ServeSettings::Read();
    const QString pin = EdPin->text().trimmed();
    // Tested before Write, so a refused PIN leaves the stored settings and the running server
    // untouched.
    if (!EdPin->hasAcceptableInput()) {
        lb::showError(lb::programName(), QStringLiteral("Die PIN muss aus 4 bis 12 Ziffern bestehen."));
        return;
    }
    settings.wifiName = EdWlan->text().trimmed();
    settings.pin = pin;
    settings.port = quint16(SEPort->value());
    settings.startNumberOnly = CBNurStartnummer->isChecked();
    settings.linkCertificates = CBVerlinken->isChecked();
    settings.Write();
    // The server takes its settings when it starts: it starts again with these.
    if (ServerRunning()) {
        StopServer();
        StartServer();
    }
}

// Runs on the panel's thread, called through RunOn while the server thread waits for the returned
// text.
QString ServerPanel::printAtKiosk(const QString &athleteId)
{
    m_kioskPrinting = true;
    // The guard clears the flag on every way out, also when the print hook throws; a flag left set
    // would make StopServer postpone itself for good.
    const auto printed = qScopeGuard([this] {
        m_kioskPrinting = false;
        if (m_stopWhenPrinted) {
            m_stopWhenPrinted = false;
            // The zero timer puts the stop off until control is back in the event loop, after this
            // function has returned its result. Calling StopServer directly here would stop the
            // server while its thread still waits for that result.
            QTimer::singleShot(0, this, [this] { StopServer(); });
        }
    });
    return m_hooks.print(athleteId);
}

// May be called at any time, also twice or without a server. During a kiosk print it only notes
// the wish and returns with the server still running.
void ServerPanel::StopServer()
{
    if (!m_server)
        return;
    // A kiosk print runs its progress inside this thread's event loop while a server
    // thread waits for it; stopping the server now would wait for that thread forever.
    if (m_kioskPrinting) {
        m_stopWhenPrinted = true;
        return;
    }
    m_timer->stop();
    m_server->Stop();
    m_server.reset();
    hide();
}

// Called by the timer and once by StartServer. An empty error list clears the label, so old errors
// do not linger.
void ServerPanel::refresh()
{
    if (!m_server)
        return;
    // Changed results (the intake's jobs, an import) are read ahead of the next request.
    m_server->SetFiles(m_hooks.templatePath(), m_hooks.resultsPath());
    const CertificateServer::Counts counts = m_server->Count();
    m_counts->setText(QStringLiteral("Anfragen: %1\nUrkunden: %2\nNachdrucke: %3")
                          .arg(counts.requests)
                          .arg(counts.certificates)
                          .arg(counts.kioskPrints));
    const QStringList errors = m_server->LastErrors();
    m_errors->setText(errors.isEmpty() ? QString()
                                       : QStringLiteral("Letzte Fehler:\n") + errors.join(QLatin1Char('\n')));
}

QString ServerPanel::AddressText() const
{
    return m_addresses->text();
}

QString ServerPanel::CountText() const
{
    return m_counts->text();
}

void ServerPanel::PrintPoster()
{
    if (!m_server)
        return;
    const QString name = m_hooks.printerName();
    // An empty name stands for the system's default printer. The info is null when there is no
    // default or no printer has the given name.
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        lb::showError(lb::programName(),
                      QStringLiteral("Es ist kein Drucker eingerichtet; das Plakat kann nicht "
                                     "gedruckt werden. Es steht auch unter /plakat.pdf bereit."));
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Puts the painter's origin at the paper's edge instead of the printable area's, to match the
    // paperRect passed to DrawPoster. That rectangle is taken in device pixels, the units the
    // painter draws in.
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Urkunden-Server Plakat"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        lb::showError(lb::programName(),
                      QStringLiteral("Der Drucker \"%1\" nimmt das Plakat nicht an.").arg(info.printerName()));
        return;
    }
    CertificateServer::DrawPoster(painter, printer.paperRect(QPrinter::DevicePixel), m_server->Addresses().value(0),
                                  m_server->Settings().wifiName);
    painter.end();
}

void ServerPanel::closeEvent(QCloseEvent *event)
{
    // Closing the panel leaves the server running; the menu item ends it.
    hide();
    event->ignore();
}
