#pragma once
// The German pages of the finish-line server: plain HTML with its styles inside, no script,
// readable from 320 px width up to a desktop.

#include "net/HttpServer.h"

#include <QByteArray>
#include <QString>

namespace ServePages {

// The form "Startnummer" + "Nachname" (without the surname when only the number counts).
QString Form(bool startNumberOnly);
// The results page with the form after its <body> tag (bytes in the page's code page).
QByteArray FrontPage(const QByteArray &resultsPage, bool startNumberOnly);
// The page when there is no web template: the form alone.
QByteArray FormPage(bool startNumberOnly);

HttpReply NoMatch(const QString &athleteId, bool startNumberOnly);
HttpReply TooManyTries();
HttpReply TooManyRenders();
HttpReply Busy();
HttpReply NotFound();
HttpReply MethodNotAllowed(const QByteArray &allowed);
HttpReply NotReady();

// The kiosk: its form with a message above it (empty: none) and the PIN field.
HttpReply Kiosk(int status, const QString &message, bool good);

}   // namespace ServePages
