#pragma once
// The finish-line server: runners fetch their certificates on their phones, helpers reprint
// at the kiosk. Fixed routes on the HTTP server (net/HttpServer.h):
//   /                    the form "Startnummer" + "Nachname" above the results page
//   /urkunde             the certificates of a start number whose surname matches
//   /PDF/<name>          a certificate by its name in the results page (when linked)
//   /index_htm_files/..  the web template's own files, read once into memory
//   /plakat.pdf          the poster with the server's address as a QR code
//   /kiosk               reprint by start number, behind the PIN
// It serves from a snapshot of the template and results files that is made again, on a
// thread of its own, as soon as either file has changed; a request waits for that. PDFs are
// drawn in a bounded pool of worker threads and kept in a cache.

#include "net/AddressLimits.h"
#include "net/CertificateCache.h"
#include "net/HttpServer.h"
#include "net/ServeSettings.h"

#include <QDateTime>
#include <QRectF>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct ServeSnapshot;
class QObject;
class QPainter;

class CertificateServer
{
public:
    explicit CertificateServer(ServeSettings settings);
    ~CertificateServer();
    CertificateServer(const CertificateServer &) = delete;
    CertificateServer &operator=(const CertificateServer &) = delete;

    // The files served; the program folder holds the fallback background. Other files than
    // before are read at the next request.
    void SetFiles(const QString &templatePath, const QString &resultsPath, const QString &programDir = QString());
    // Makes the snapshot again at the next request, even when the files look unchanged.
    void Changed();
    // Reads changed files now, ahead of the next request (a watch calls it every second).
    void Preload();

    // Listens on the settings' address and port (or these); an empty text or the German reason.
    QString Start();
    QString Start(const QString &bind, quint16 port);
    void Stop();
    bool Running() const { return m_http.Running(); }
    quint16 Port() const { return m_http.Port(); }

    // The addresses phones can open ("http://192.168.1.20:8080/"), the first the one to show.
    QStringList Addresses() const;

    // Prints the certificates of a start number at the kiosk; called on a worker thread and
    // returns the German reason when nothing was printed (empty: sent to the printer).
    using KioskPrint = std::function<QString(const QString &athleteId)>;
    void SetKioskPrint(KioskPrint print) { m_kioskPrint = std::move(print); }

    const ServeSettings &Settings() const { return m_settings; }

    struct Counts
    {
        qint64 requests = 0, certificates = 0, kioskPrints = 0;
    };
    Counts Count() const;
    // The last errors, newest last, with their time ("21:05:13 ...").
    QStringList LastErrors() const;

    // The poster for the address: drawn on an A4 page (device pixels), or as PDF bytes.
    static void DrawPoster(QPainter &painter, const QRectF &page, const QString &address, const QString &wifiName);
    static QByteArray PosterPdf(const QString &address, const QString &wifiName);

    // Runs work on the thread of context (the windows' or the command line's main thread) and
    // waits for its answer; a stop of the server ends the wait, and work not yet begun then
    // never runs. For the kiosk's print, which belongs on that thread.
    QString RunOn(QObject *context, std::function<QString()> work);

    struct Site;   // a snapshot with its pages made for serving (CertificateServer.cpp)

private:
    using Done = HttpServer::Done;
    void handle(const HttpRequest &request, Done done);
    void withSite(std::function<void(std::shared_ptr<const Site>)> next);
    void load();
    void certificate(const HttpRequest &request, const std::shared_ptr<const Site> &site, Done done);
    void serveCertificates(const HttpRequest &request, const std::shared_ptr<const Site> &site,
                           const std::vector<int> &indexes, const QString &athleteId, Done done);
    void kiosk(const HttpRequest &request, const std::shared_ptr<const Site> &site, Done done);
    void poster(const HttpRequest &request, Done done);
    void noteError(const QString &text);

    ServeSettings m_settings;
    HttpServer m_http;
    AddressLimits m_limits;
    CertificateCache m_cache;
    KioskPrint m_kioskPrint;
    QThreadPool m_renderPool;
    QThreadPool m_loaderPool;
    std::atomic<int> m_rendersQueued {0};
    std::atomic<qint64> m_certificates {0}, m_kioskPrints {0};
    std::atomic<bool> m_stopping {false};

    mutable std::mutex m_mutex;
    QString m_template, m_results, m_programDir;
    std::shared_ptr<const Site> m_site;
    QString m_picturesVersion;   // as the watch saw them last
    QString m_failedVersion;     // the files' version whose loading failed (not tried again)
    bool m_forced = false;
    bool m_loading = false;
    std::vector<std::function<void(std::shared_ptr<const Site>)>> m_waiting;
    std::deque<QString> m_errors;
    QByteArray m_posterPdf;
    QString m_posterAddress;
};
