#pragma once
// The finish-line server's settings, in a settings group of their own ("Server"): where it
// listens, its limits, the kiosk's PIN, the Wi-Fi name for the poster and what runners need
// to fetch a certificate.

#include "net/HttpLimits.h"

#include <QString>

struct ServeSettings
{
    quint16 port = 8080;
    QString bind;   // empty: every address
    HttpLimits limits;
    int rendersPerMinute = 60;         // per address, certificates not in the cache
    int failedLookupsPerMinute = 10;   // per address
    int cacheMegabytes = 200;
    QString pin;                     // the kiosk's PIN; a random one of six digits is made and kept
    QString wifiName;                // for the poster
    bool startNumberOnly = false;    // "Urkunde nur mit Startnummer": no surname asked
    bool linkCertificates = false;   // the results list links to every certificate
    // "Adresse der Ergebnisseite" of the configuration (group Files), for "[Ergebnisseite]".
    QString resultsUrl;

    static inline const QString Group = QStringLiteral("Server");

    // Reads the group from the program's settings; a missing PIN is made and written back.
    static ServeSettings Read();
    void Write() const;
    static QString RandomPin();
};
