/*
 * Answers HTTP requests with the results page, certificate PDFs, kiosk reprints and a poster. A
 * request enters through handle; apart from the poster, the routes go through withSite, which
 * passes on the current Site or queues the request until load has read the files on the loader
 * thread. serveCertificates answers from the cache or draws on the render pool, and the worker
 * then finishes the request by calling done. m_mutex guards the paths, the load flags, the waiting
 * requests, the Site pointer, the errors and the poster; it is not held while files are read or
 * pages drawn.
 */
#include "net/CertificateServer.h"

#include "certificate/CertificateSelection.h"
#include "certificate/PdfFileNames.h"
#include "certificate/ProjectSecret.h"
#include "certificate/QrCode.h"
#include "net/CertificateRenderer.h"
#include "net/NameFold.h"
#include "net/ServePages.h"
#include "net/ServeSnapshot.h"
#include "store/Errors.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPainter>
#include <QPdfWriter>
#include <QRunnable>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// One read of the files together with the front page made from it. It is published as a pointer to
// const and replaced as a whole, so a request holding one keeps a matching set of pages while load
// puts a newer one in place.
struct CertificateServer::Site
{
    std::shared_ptr<const ServeSnapshot> snapshot;
    QByteArray frontPage, frontType;
    // The file version this Site counts as current for. After a failed read it is the version of
    // the unreadable files, although the snapshot is still the older one.
    QString version;
};

namespace {

// The answer of a page that was made from the results: never kept by a browser, so a
// reload shows the newest results; no script or style of anyone else's.
void sitePage(HttpReply &reply)
{
    reply.AddHeader("Cache-Control", "no-store");
    reply.AddHeader("Content-Security-Policy",
                    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
                    "img-src 'self' data:; form-action 'self'; frame-ancestors 'none'");
}

// Blanks are trimmed before the cut, so they do not use up the 200 characters. A missing argument
// reads like an empty one.
QString arg(const HttpRequest &request, const char *name)
{
    return request.arguments.value(QString::fromLatin1(name)).trimmed().left(200);
}

// The file name offered for the certificates of a start number, safe in a header as well.
QByteArray contentDisposition(const QString &athleteId, bool download)
{
    const QString name = PdfFileNames::SafeName(QStringLiteral("Urkunde-"), athleteId);
    // The plain name is for clients that do not read filename*. A quote or backslash would break
    // the quoted text and other characters may not survive in a header, so each becomes "_": an
    // "ü" in the name is "_" here and "%C3%BC" in filename*.
    QByteArray ascii;
    for (const QChar c : name)
        ascii.append(c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\')
                         ? char(c.unicode())
                         : '_');
    return QByteArray(download ? "attachment" : "inline") + "; filename=\"" + ascii + "\"; filename*=UTF-8''"
        + QUrl::toPercentEncoding(name);
}

bool samePin(const QString &a, const QString &b)
{
    // Compared in constant time: the answer's timing tells nothing about the digits.
    const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    // Both hashes are 32 bytes long however long the PINs are, so the loop has no early end and no
    // length to give away. diff gathers every differing bit and is 0 only when all bytes agree.
    unsigned char diff = 0;
    for (int i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    // With no PIN set, b is empty and nothing matches, not even an empty entry.
    return diff == 0 && !b.isEmpty();
}

// The pool deletes the runnable after its run. The work runs later on another thread, so it must
// own what it captures; references to the caller's locals would dangle.
template <typename Work> void runOn(QThreadPool &pool, Work work)
{
    pool.start(QRunnable::create(std::move(work)));
}

}   // namespace

// The cache size is widened to qint64 before it is multiplied: 2048 MB are 2147483648 bytes, one
// more than an int can hold.
CertificateServer::CertificateServer(ServeSettings settings)
    : m_settings(std::move(settings)),
      m_http(m_settings.limits, [this](const HttpRequest &request, Done done) { handle(request, std::move(done)); }),
      m_limits(m_settings.rendersPerMinute, m_settings.failedLookupsPerMinute),
      m_cache(qint64(m_settings.cacheMegabytes) * 1024 * 1024)
{
    // As many renders at once as the server has threads: one per core unless set.
    m_renderPool.setMaxThreadCount(m_settings.limits.threads > 0 ? m_settings.limits.threads
                                                                 : std::max(1, QThread::idealThreadCount()));
    // Files are read by one thread, which also runs the callbacks of the requests that waited for
    // the read. Those should therefore pass long work on to the render pool.
    m_loaderPool.setMaxThreadCount(1);
}

CertificateServer::~CertificateServer()
{
    Stop();
    // The jobs of both pools use this object, so they must end before its members go. The loader
    // comes first, because a finished load answers waiting requests and these may still put
    // renders into the render pool.
    m_loaderPool.waitForDone();
    m_renderPool.waitForDone();
}

void CertificateServer::SetFiles(const QString &templatePath, const QString &resultsPath, const QString &programDir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting the same paths again forces nothing, so a caller may repeat the call without causing
    // a new read.
    if (m_template == templatePath && m_results == resultsPath && m_programDir == programDir)
        return;
    m_template = templatePath;
    m_results = resultsPath;
    m_programDir = programDir;
    m_forced = true;
}

// Only marks the files as changed, even if their version looks the same. The next withSite call
// starts the read; a load already running sees the flag at its end and reads once more.
void CertificateServer::Changed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_forced = true;
}

void CertificateServer::Preload()
{
    QString templatePath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        templatePath = m_template;
    }
    // Taken outside the lock, so requests do not wait for it. withSite compares VersionOf alone,
    // so a change seen here has to be passed on through m_forced.
    const QString pictures = ServeSnapshot::PicturesVersion(templatePath);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pictures != m_picturesVersion) {
            // The first call has nothing to compare with and only records the version; later calls
            // force a read when it differs. A flag that is already set stays set.
            m_forced = m_forced || !m_picturesVersion.isNull();
            m_picturesVersion = pictures;
        }
    }
    // The empty callback is enough to start a read when one is due, so the first visitor need not
    // wait for it.
    withSite([](const std::shared_ptr<const Site> &) {});
}

QString CertificateServer::Start()
{
    return Start(m_settings.bind, m_settings.port);
}

QString CertificateServer::Start(const QString &bind, quint16 port)
{
    // Kept because Addresses builds its list from the bound address, and the poster takes its
    // address from there.
    m_settings.bind = bind;
    return m_http.Start(bind, port);
}

void CertificateServer::Stop()
{
    // Set before the HTTP server is stopped: a RunOn call whose work has not begun sees it and
    // gives up, instead of waiting for a thread that may itself be busy stopping.
    m_stopping = true;
    m_http.Stop();
    // Cleared again, or RunOn would refuse its work after a later Start.
    m_stopping = false;
}

QStringList CertificateServer::Addresses() const
{
    const QString port = QString::number(Port());
    // An IPv6 address contains colons itself, so it needs brackets to keep it apart from the port.
    const auto url = [&](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("http://[%1]:%2/").arg(address.toString(), port)
            : QStringLiteral("http://%1:%2/").arg(address.toString(), port);
    };
    if (!m_settings.bind.isEmpty())
        return {url(QHostAddress(m_settings.bind))};
    QStringList addresses, local;
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : all) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;   // phones find the IPv4 address more easily; IPv6 is served all the same
        (address.isLoopback() ? local : addresses) << url(address);
    }
    // Loopback addresses go last because the poster prints the first entry, and a phone cannot
    // reach this computer through loopback.
    return addresses + local;
}

CertificateServer::Counts CertificateServer::Count() const
{
    return {m_http.Requests(), m_certificates, m_kioskPrints};
}

QStringList CertificateServer::LastErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QStringList(m_errors.begin(), m_errors.end());
}

// Keeps the last five errors; a sixth drops the oldest. It takes m_mutex, which is not recursive,
// so callers must not hold it.
void CertificateServer::noteError(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.push_back(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + text);
    while (m_errors.size() > 5)
        m_errors.pop_front();
}

// ---- Snapshot ----

void CertificateServer::withSite(std::function<void(std::shared_ptr<const Site>)> next)
{
    QString templatePath, resultsPath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        templatePath = m_template;
        resultsPath = m_results;
    }
    // Compared on each call, so a changed file is noticed by the next request without anyone
    // calling Changed.
    const QString version = ServeSnapshot::VersionOf(templatePath, resultsPath);
    std::shared_ptr<const Site> site;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool current = m_site && m_site->version == version;
        // Files that failed before any snapshot existed are not read again at the same version.
        // The callback then gets a null site, and handle answers NotReady.
        const bool failedBefore = !m_site && version == m_failedVersion;
        if (!m_forced && !m_loading && (current || failedBefore)) {
            site = m_site;
        } else {
            // While a load runs, requests queue here even if the current Site would match, so they
            // get the result of that read. Only the first one starts a load; the others find
            // m_loading set.
            m_waiting.push_back(std::move(next));
            if (!m_loading) {
                m_loading = true;
                runOn(m_loaderPool, [this] { load(); });
            }
            return;
        }
    }
    // Called after the lock is released, on the caller's thread. Queued callbacks run on the
    // loader thread instead, so a callback must not depend on its thread.
    next(site);
}

void CertificateServer::load()
{
    int rounds = 0;
    for (;;) {
        QString templatePath, resultsPath, programDir;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            templatePath = m_template;
            resultsPath = m_results;
            programDir = m_programDir;
            // Cleared under the same lock that reads the paths: a SetFiles or Changed after this
            // point sets it again and leads to another round instead of being lost.
            m_forced = false;
        }
        // A project's first run writes its secret into the template; written before the
        // version is taken, that write does not make the snapshot read at once out of date.
        try {
            ProjectSecret::Ensure(templatePath);
        } catch (const ELorbeerblatt &) {
            // The snapshot's own read reports the template's error.
        }
        // Taken before the files are read. If one changes during the read, the Site carries the
        // older version and the next comparison notices it; taken afterwards, old content could
        // pass as current.
        const QString version = ServeSnapshot::VersionOf(templatePath, resultsPath);
        std::shared_ptr<Site> site;
        QString error;
        try {
            auto made = std::make_shared<Site>();
            const std::shared_ptr<ServeSnapshot> snapshot = ServeSnapshot::Load(
                templatePath, resultsPath, m_settings.linkCertificates, programDir, m_settings.resultsUrl);
            made->snapshot = snapshot;
            made->version = version;
            if (snapshot->hasResultsPage) {
                made->frontPage = ServePages::FrontPage(snapshot->resultsPage, m_settings.startNumberOnly);
                made->frontType = "text/html; charset=windows-1252";
                // Megabytes for a large race: only the front page made from it is kept.
                snapshot->resultsPage = QByteArray();
            } else {
                made->frontPage = ServePages::FormPage(m_settings.startNumberOnly);
                made->frontType = "text/html; charset=utf-8";
            }
            site = std::move(made);
        } catch (const ELorbeerblatt &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (!error.isEmpty())
            noteError(error);

        // A change that came while this one was read is read too before the requests
        // waiting for it are answered (a few times at most, so a file that keeps changing
        // cannot hold them forever).
        const bool changedMeanwhile = ServeSnapshot::VersionOf(templatePath, resultsPath) != version;
        std::vector<std::function<void(std::shared_ptr<const Site>)>> waiting;
        std::shared_ptr<const Site> serve;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (site) {
                m_site = site;
                m_failedVersion.clear();
            } else {
                // The older snapshot stays served; these files are not read again until they change.
                m_failedVersion = version;
                if (m_site) {
                    // The published Site is const and may be in use, so a copy gets the new
                    // version. Both share the same snapshot. With the version matching, withSite
                    // serves the copy at once instead of reading the broken files for each
                    // request.
                    auto kept = std::make_shared<Site>(*m_site);
                    kept->version = version;
                    m_site = kept;
                }
            }
            // Rounds are counted only for changes found by version: after three repeats the fourth
            // read is served as it is. A forced repeat is not counted. m_loading stays set and the
            // waiting requests stay queued meanwhile.
            if (m_forced || (changedMeanwhile && ++rounds <= 3))
                continue;
            serve = m_site;
            // The list is emptied and m_loading cleared under one lock. Between two locks a
            // request could still join the list after the swap, and no load would be there to
            // answer it.
            waiting.swap(m_waiting);
            m_loading = false;
        }
        // Runs without the lock, since answering may take time. serve is null when no read has
        // succeeded yet.
        for (auto &next : waiting)
            next(serve);
#ifdef __GLIBC__
        // Reading the rows and filling the results page took many small pieces of memory on
        // this thread that the server will not need again; they go back to the system
        // instead of staying beside the cache.
        malloc_trim(0);
#endif
        return;
    }
}

// ---- Routes ----

void CertificateServer::handle(const HttpRequest &request, Done done)
{
    const QByteArray &path = request.path;
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (path == "/kiosk") {
        if (!read && request.method != "POST")
            return done(ServePages::MethodNotAllowed("GET, HEAD, POST"));
    } else if (!read) {
        return done(ServePages::MethodNotAllowed("GET, HEAD"));
    }
    // Needs no results, so it is answered without withSite and works even while the files cannot
    // be read.
    if (path == "/plakat.pdf")
        return poster(request, std::move(done));

    // The request is copied and done is moved into the callback, because it may run on the loader
    // thread after handle has returned.
    withSite([this, request, done = std::move(done)](const std::shared_ptr<const Site> &site) mutable {
        if (!site)
            return done(ServePages::NotReady());
        // Taken anew from the copied request; the outer reference would point into a request that
        // may be gone.
        const QByteArray &path = request.path;
        if (path == "/" || path == "/index.htm") {
            HttpReply reply;
            reply.contentType = site->frontType;
            reply.body = site->frontPage;
            sitePage(reply);
            return done(std::move(reply));
        }
        if (path == "/urkunde")
            return certificate(request, site, std::move(done));
        if (path == "/kiosk")
            return kiosk(request, site, std::move(done));
        if (path.startsWith("/PDF/") && m_settings.linkCertificates) {
            // mid(5) drops "/PDF/". The name is case-folded, so "A.PDF" and "a.pdf" find the same
            // entry, provided byLinkName is keyed by folded names. This route asks for no surname
            // and counts no failed lookup; the render limit still applies. An unknown name ends in
            // NotFound below.
            const auto found = site->snapshot->byLinkName.constFind(QString::fromUtf8(path.mid(5)).toCaseFolded());
            if (found != site->snapshot->byLinkName.constEnd())
                return serveCertificates(request, site, {*found}, site->snapshot->athletes[size_t(*found)].athleteId,
                                         std::move(done));
        }
        if (path.startsWith("/index_htm_files/")) {
            // mid(17) drops "/index_htm_files/". The rest is only a key into the files held by the
            // snapshot and is never opened as a path.
            const auto found = site->snapshot->templateFiles.constFind(QString::fromUtf8(path.mid(17)));
            if (found != site->snapshot->templateFiles.constEnd()) {
                HttpReply reply;
                reply.contentType = found->second;
                reply.body = found->first;
                reply.AddHeader("Cache-Control", "max-age=300");
                return done(std::move(reply));
            }
        }
        done(ServePages::NotFound());
    });
}

void CertificateServer::certificate(const HttpRequest &request, const std::shared_ptr<const Site> &site, Done done)
{
    const QString &peer = request.peer;
    // Asked before the search, so an address that has used up its failures learns nothing more
    // this minute, not even with a correct entry.
    if (!m_limits.MayLookUp(peer))
        return done(ServePages::TooManyTries());
    const QString athleteId = arg(request, "startnr");
    const QString surname = arg(request, "name");
    std::vector<int> found;
    const std::vector<ServeAthlete> &athletes = site->snapshot->athletes;
    const QString idKey = CertificateSelection::AthleteIdKey(athleteId);
    if (!idKey.isEmpty()) {
        // Several rows can share a start number. All that match go into one PDF, in the order of
        // the index; without startNumberOnly, those with another surname are left out.
        for (const int i : site->snapshot->byAthleteId.value(idKey)) {
            if (m_settings.startNumberOnly || NameFold::SurnameMatches(surname, athletes[size_t(i)].name))
                found.push_back(i);
        }
    }
    if (found.empty()) {
        m_limits.CountFailure(peer);
        HttpReply reply = ServePages::NoMatch(athleteId, m_settings.startNumberOnly);
        sitePage(reply);
        return done(std::move(reply));
    }
    serveCertificates(request, site, found, athletes[size_t(found.front())].athleteId, std::move(done));
}

void CertificateServer::serveCertificates(const HttpRequest &request, const std::shared_ptr<const Site> &site,
                                          const std::vector<int> &indexes, const QString &athleteId, Done done)
{
    // The cache key is made of the page keys in their order, so the same athletes in another order
    // are a different document. The start number and the download choice affect only the header
    // and stay out of the key.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const int index : indexes)
        hash.addData(site->snapshot->athletes[size_t(index)].pageKey);
    const QByteArray key = hash.result();
    const bool download = request.arguments.contains(QStringLiteral("download"));
    // Used both at once and later from a worker, so it captures copies. done is passed in because
    // each path hands over its own.
    const auto answer = [this, athleteId, download](Done &finish, const QByteArray &pdf) {
        HttpReply reply;
        reply.contentType = "application/pdf";
        reply.body = pdf;
        reply.AddHeader("Content-Disposition", contentDisposition(athleteId, download));
        reply.AddHeader("Cache-Control", "no-store");
        ++m_certificates;
        finish(std::move(reply));
    };
    QByteArray cached = m_cache.Find(key);
    if (!cached.isEmpty())
        return answer(done, cached);
    // Comes after the cache lookup, so a certificate already made costs the address none of its
    // renders.
    if (!m_limits.TakeRender(request.peer))
        return done(ServePages::TooManyRenders());
    // Enough work waiting for every worker many times over (a crowd of phones at once);
    // beyond that a quick answer serves the phone better than a wait of many seconds.
    if (m_rendersQueued >= std::max(256, 32 * m_renderPool.maxThreadCount()))
        return done(ServePages::Busy());
    ++m_rendersQueued;
    // The captured site keeps the snapshot alive until the drawing is done, even if load replaces
    // m_site meanwhile.
    runOn(m_renderPool, [this, site, indexes, key, answer, done = std::move(done)]() mutable {
        // Counted down when the work begins, so the number covers waiting renders and not those
        // being drawn. The limit is 256 with 4 threads (32 * 4 = 128 is less) and 512 with 16.
        --m_rendersQueued;
        QByteArray pdf;
        try {
            pdf = CertificateRenderer::Pdf(*site->snapshot, indexes);
        } catch (const ELorbeerblatt &e) {
            noteError(e.message());
        } catch (const std::exception &e) {
            noteError(QString::fromLocal8Bit(e.what()));
        }
        // Covers errors as well as an empty result. Nothing is cached then, so the next request
        // tries again; Find also reports a miss as an empty array, so an empty entry would be of
        // no use.
        if (pdf.isEmpty())
            return done(HttpReply::Page(500, QStringLiteral("Fehler"),
                                        QStringLiteral("Die Urkunde kann gerade nicht erstellt werden. Bitte später "
                                                       "noch einmal versuchen.")));
        m_cache.Insert(key, pdf);
        answer(done, pdf);
    });
}

void CertificateServer::kiosk(const HttpRequest &request, const std::shared_ptr<const Site> &site, Done done)
{
    if (request.method != "POST")
        return done(ServePages::Kiosk(200, QString(), false));
    const QString &peer = request.peer;
    // Checked before the PIN is compared: during the wait even the right PIN is turned away, and a
    // wrong one does not count again. The seconds are rounded up, so 1500 ms are shown as 2 s and
    // 1 ms as 1 s.
    const qint64 wait = m_limits.PinWait(peer);
    if (wait > 0)
        return done(ServePages::Kiosk(
            429, QStringLiteral("Zu viele falsche PINs. Bitte %1 s warten.").arg((wait + 999) / 1000), false));
    if (!samePin(arg(request, "pin"), m_settings.pin)) {
        m_limits.PinWrong(peer);
        return done(ServePages::Kiosk(403, QStringLiteral("Die PIN stimmt nicht."), false));
    }
    m_limits.PinRight(peer);
    const QString athleteId = arg(request, "startnr");
    // Looked up only after the PIN was right, so other callers cannot find out here which start
    // numbers exist.
    const QString idKey = CertificateSelection::AthleteIdKey(athleteId);
    if (idKey.isEmpty() || !site->snapshot->byAthleteId.contains(idKey))
        return done(ServePages::Kiosk(404, CertificateSelection::AthleteMissingText(athleteId), false));
    if (!m_kioskPrint)
        return done(ServePages::Kiosk(503, QStringLiteral("Es ist kein Drucker für den Nachdruck da."), false));
    // Printing waits for the program's own work to end; the server thread does not wait for it.
    runOn(m_renderPool, [this, athleteId, done = std::move(done)]() mutable {
        // An empty text means success; any other text is both noted and shown at the kiosk. The
        // worker is taken up until the call returns.
        const QString error = m_kioskPrint(athleteId);
        if (!error.isEmpty()) {
            noteError(error);
            return done(ServePages::Kiosk(500, error, false));
        }
        ++m_kioskPrints;
        done(ServePages::Kiosk(
            200, QStringLiteral("Die Urkunde für Startnummer %1 ist an den Drucker geschickt.").arg(athleteId), true));
    });
}

void CertificateServer::poster(const HttpRequest &request, Done done)
{
    Q_UNUSED(request);
    const QString address = Addresses().value(0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One poster is kept, for the address it shows. If the first address changes, for example
        // in another network, it is drawn again; requests that come before it is stored each draw
        // their own.
        if (address == m_posterAddress && !m_posterPdf.isEmpty()) {
            HttpReply reply;
            reply.contentType = "application/pdf";
            reply.body = m_posterPdf;
            reply.AddHeader("Content-Disposition", "inline; filename=\"plakat.pdf\"");
            return done(std::move(reply));
        }
    }
    runOn(m_renderPool, [this, address, done = std::move(done)]() mutable {
        const QByteArray pdf = PosterPdf(address, m_settings.wifiName);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posterAddress = address;
            m_posterPdf = pdf;
        }
        HttpReply reply;
        reply.contentType = "application/pdf";
        reply.body = pdf;
        reply.AddHeader("Content-Disposition", "inline; filename=\"plakat.pdf\"");
        done(std::move(reply));
    });
}

void CertificateServer::DrawPoster(QPainter &painter, const QRectF &page, const QString &address,
                                   const QString &wifiName)
{
    // The layout is in millimetres of an A4 page 210 wide, scaled by the width for both
    // directions. On a page 2480 pixels wide one millimetre is about 11.8 pixels, so the 14 mm
    // title gets 165. The code's box is centred: 35 + 140 + 35 = 210.
    const double mm = page.width() / 210.0;
    const auto box = [&](double x, double y, double w, double h) {
        return QRectF(page.left() + x * mm, page.top() + y * mm, w * mm, h * mm);
    };
    painter.save();
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    // At least 1, because QFont does not accept a pixel size of 0, which a very small preview
    // could otherwise give.
    title.setPixelSize(std::max(1, int(14 * mm)));
    painter.setFont(title);
    painter.setPen(Qt::black);
    painter.drawText(box(10, 12, 190, 40), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Deine Urkunde aufs Handy"));
    QrCode::encode(address).draw(painter, box(35, 58, 140, 140));
    QFont text(QStringLiteral("Arial"));
    text.setPixelSize(std::max(1, int(7 * mm)));
    painter.setFont(text);
    const QString wifi = wifiName.trimmed().isEmpty()
        ? QStringLiteral("1. Mit dem WLAN hier verbinden.")
        : QStringLiteral("1. Mit dem WLAN \"%1\" verbinden.").arg(wifiName.trimmed());
    // Name and address are filled into separate texts before these are joined, so a "%1" in the
    // network's name is printed as it stands.
    const QString lines = wifi + QLatin1Char('\n')
        + QStringLiteral("2. Den QR-Code scannen oder %1 öffnen.").arg(address) + QLatin1Char('\n')
        + QStringLiteral("3. Startnummer und Nachnamen eingeben: die Urkunde kommt als PDF.");
    painter.drawText(box(15, 206, 180, 80), Qt::AlignLeft | Qt::TextWordWrap, lines);
    painter.restore();
}

QByteArray CertificateServer::PosterPdf(const QString &address, const QString &wifiName)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // Painter and writer live in this inner block: the painter ends first, then the writer,
        // and only then is the PDF complete in the array that is returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins, width() and height() cover the whole sheet, as the millimetre layout of
        // DrawPoster expects.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Urkunden-Server"));
        writer.setCreator(QStringLiteral("Lorbeerblatt"));
        QPainter painter(&writer);
        DrawPoster(painter, QRectF(0, 0, writer.width(), writer.height()), address, wifiName);
    }
    return pdf;
}

// Runs the work on the context's thread and blocks until its answer is there. It must not be
// called on that thread itself: the queued call could not run while the thread waits here.
QString CertificateServer::RunOn(QObject *context, std::function<QString()> work)
{
    struct Call
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool begun = false, done = false, abandoned = false;
        QString answer;
    };
    // Shared, because the queued call may still run after this function has given up and returned.
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        context,
        [call, work = std::move(work)] {
            {
                std::lock_guard<std::mutex> lock(call->mutex);
                // begun and abandoned are set under the same mutex, so exactly one side wins:
                // either the work runs and its answer is awaited, or it is given up and never
                // runs.
                if (call->abandoned)
                    return;
                call->begun = true;
            }
            // Runs without the lock, so the waiting thread can go on checking its flags.
            QString answer = work();
            std::lock_guard<std::mutex> lock(call->mutex);
            call->answer = std::move(answer);
            call->done = true;
            call->finished.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(call->mutex);
    while (!call->done) {
        // Work that has begun is waited for even while stopping, since the text about nothing
        // being printed would no longer be true.
        if (m_stopping && !call->begun) {
            call->abandoned = true;
            return QStringLiteral("Der Urkunden-Server wird beendet; es wurde nichts gedruckt.");
        }
        // Stop sets m_stopping without notifying this condition, so the wait ends every 50 ms to
        // look at it.
        call->finished.wait_for(lock, std::chrono::milliseconds(50));
    }
    return call->answer;
}
