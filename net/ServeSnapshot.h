#pragma once
// What the finish-line server serves from, made once per state of the template and the
// results and then read by every server thread without locks: the certificate pages of all
// rows (recorded, not yet drawn), the athletes that name them, the results page of the web
// template filled with every row, and the web template's own files.

#include "certificate/PdfRenderer.h"
#include "certificate/RecordedDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

struct ServeAthlete
{
    QString athleteId, name, vorname, lauf, raceId;
    QString linkName;     // the PDF's name in the results page's links, as the web export names it
    QByteArray pageKey;   // what the page depends on: its texts and the template's version
};

struct ServeSnapshot
{
    std::vector<ServeAthlete> athletes;   // in print order, one page each
    ReportDocument pages;                 // pages[i] is the certificate of athletes[i]
    PdfRenderer info;                     // the PDF's information fields
    QByteArray resultsPage;               // index.htm filled, without the form (Windows-1252)
    bool hasResultsPage = false;          // a web template was there
    // The web template's files in index_htm_files (name -> bytes, content type).
    QHash<QString, std::pair<QByteArray, QByteArray>> templateFiles;
    QHash<QString, int> byLinkName;   // linkName (case-folded) -> index
    // CertificateSelection::AthleteIdKey of a start number -> its athletes' indexes, in print order.
    QHash<QString, QList<int>> byAthleteId;
    QString templateVersion;   // template file, background picture: path, size, time

    // Reads template and results (on any thread; every connection is its own). The results
    // page links to the certificates only when linkCertificates says so. Raises ELorbeerblatt
    // with a German text when they cannot be read.
    static std::shared_ptr<ServeSnapshot> Load(const QString &templatePath, const QString &resultsPath,
                                               bool linkCertificates, const QString &programDir = QString(),
                                               const QString &resultsUrl = QString());

    // Path, size and change time of the template file and of its background picture, the
    // version a cached certificate is valid for. Cheap: only the files' entries are read.
    static QString VersionOf(const QString &templatePath, const QString &resultsPath);
    // The pictures beside the template (the background among them), for a slower watch:
    // a background edited in place changes no other file.
    static QString PicturesVersion(const QString &templatePath);
};
