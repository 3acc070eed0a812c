/*
 * Builds the server's German HTML, either as bare page bytes or as replies with a status, from
 * fixed wording and a few values passed in. Plain messages go through message, which escapes their
 * texts, then reply, then page, which adds the head and encodes as UTF-8; the kiosk form joins
 * that path at reply. The certificate form is made once as text and takes one of two ways:
 * FormPage wraps it in a page of its own, FrontPage sets it into a finished results page. The
 * functions share only the constant style text, so they can be called in any order.
 */
#include "net/ServePages.h"

#include "certificate/WebPage.h"

#include <algorithm>

namespace ServePages {

namespace {

// Every selector starts with .lb-box, so the rules leave the rest of a results page alone when the
// form is set into it. The .lb-ok rule has to stay behind .lb-msg: both weigh the same, and the
// later one decides the background.
const QString style = QStringLiteral(
    "<style>"
    ".lb-box{font-family:sans-serif;max-width:36em;margin:0.5em auto;padding:0.8em;border:2px solid #2a6f2a;"
    "border-radius:6px;background:#f4faf4;color:#111;box-sizing:border-box}"
    ".lb-box h2{margin:0 0 0.3em;font-size:1.3em}"
    ".lb-box label{display:block;margin:0.5em 0 0.15em;font-weight:bold}"
    ".lb-box input{font-size:1.2em;width:100%;box-sizing:border-box;padding:0.35em}"
    ".lb-box button{margin-top:0.8em;font-size:1.2em;padding:0.45em 1.2em}"
    ".lb-box .lb-msg{padding:0.5em;border-radius:4px;background:#fde8e8}"
    ".lb-box .lb-ok{background:#e3f6e3}"
    "</style>\n");

// Escapes the title but inserts the body as it is, so callers must have escaped any outside text
// in it. The encoding has to agree with the charset named in the head.
QByteArray page(const QString &title, const QString &body)
{
    return (QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>")
            + title.toHtmlEscaped() + QStringLiteral("</title>\n") + style + QStringLiteral("</head><body>\n") + body
            + QStringLiteral("</body></html>\n"))
        .toUtf8();
}

HttpReply reply(int status, const QString &title, const QString &body)
{
    HttpReply r;
    r.status = status;
    r.body = page(title, body);
    return r;
}

// Takes plain text, not HTML. The title is handed on unescaped because page escapes it for itself.
// The three values are filled in by a single arg call, so a typed "%3" inside the text is shown
// and not taken for a placeholder.
HttpReply message(int status, const QString &title, const QString &text, const QString &hint)
{
    return reply(status, title,
                 QStringLiteral("<div class=\"lb-box\"><h2>%1</h2><p class=\"lb-msg\">%2</p><p>%3</p>"
                                "<p><a href=\"/\">Zurück zur Ergebnisliste</a></p></div>\n")
                     .arg(title.toHtmlEscaped(), text.toHtmlEscaped(), hint.toHtmlEscaped()));
}

}   // namespace

// Brings its own styles because FrontPage puts it into a page that lacks them.
QString Form(bool startNumberOnly)
{
    QString form = style
        + QStringLiteral("<form class=\"lb-box\" action=\"/urkunde\" method=\"get\">\n"
                         "<h2>Deine Urkunde</h2>\n"
                         "<label for=\"lb-startnr\">Startnummer</label>\n"
                         "<input id=\"lb-startnr\" name=\"startnr\" inputmode=\"numeric\" autocomplete=\"off\" "
                         "maxlength=\"20\" required>\n");
    // The surname field is marked required, so it has to be absent, not just hidden, when the
    // number is enough.
    if (!startNumberOnly)
        form += QStringLiteral("<label for=\"lb-name\">Nachname</label>\n"
                               "<input id=\"lb-name\" name=\"name\" autocomplete=\"family-name\" maxlength=\"80\" "
                               "required>\n");
    form += QStringLiteral("<button type=\"submit\">Urkunde holen</button>\n</form>\n");
    return form;
}

QByteArray FrontPage(const QByteArray &resultsPage, bool startNumberOnly)
{
    // The results page is in this code page, so the form must be converted before the two are
    // joined as bytes.
    const QByteArray form = WebPage::EncodeWindows1252(Form(startNumberOnly));
    // "<body" in any case, found without a lowered copy of the whole page.
    const QByteArrayView tag("<body");
    // Lowers ASCII letters only, and only on the page's side: the tag searched for must itself be
    // in lower case.
    const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto at = std::search(resultsPage.begin(), resultsPage.end(), tag.begin(), tag.end(),
                                [&](char a, char b) { return lowered(a) == b; });
    const qsizetype body = at == resultsPage.end() ? -1 : qsizetype(at - resultsPage.begin());
    // Searching for the bracket from the tag's start skips its attributes. In <html><BODY
    // class="x">Hi the tag starts at 6 and ends at 21, so the form goes in before "Hi".
    const qsizetype end = body < 0 ? -1 : resultsPage.indexOf('>', body);
    // The page of a large race is megabytes long and kept while it is served: made in an
    // array of exactly its size.
    QByteArray page;
    // The 2 is the line break added after the tag; this sum must follow any change to the pieces
    // appended below.
    page.reserve(form.size() + resultsPage.size() + (end < 0 ? 0 : 2));
    // Without a complete body tag, or with an empty results page, the form simply goes first.
    if (end < 0) {
        page.append(form).append(resultsPage);
    } else {
        page.append(QByteArrayView(resultsPage).first(end + 1))
            .append("\r\n")
            .append(form)
            .append(QByteArrayView(resultsPage).sliced(end + 1));
    }
    return page;
}

QByteArray FormPage(bool startNumberOnly)
{
    return page(QStringLiteral("Urkunden"), Form(startNumberOnly));
}

HttpReply NoMatch(const QString &athleteId, bool startNumberOnly)
{
    // Trimmed before it is cut, so leading blanks don't use up the 20 characters. The form's
    // maxlength binds only the browser.
    const QString number = athleteId.trimmed().left(20);
    // The caller doesn't say whether number or surname failed, so the wording covers both. The
    // three letters in the hint are the limit in NameFold::SurnameMatches and must change with it.
    return message(
        404, QStringLiteral("Keine Urkunde gefunden"),
        startNumberOnly || number.isEmpty()
            ? QStringLiteral("Zur Startnummer \"%1\" gibt es keine Urkunde.").arg(number)
            : QStringLiteral("Zur Startnummer \"%1\" mit diesem Nachnamen gibt es keine Urkunde.").arg(number),
        startNumberOnly ? QStringLiteral("Bitte die Startnummer prüfen, wie sie auf der Startnummer steht. "
                                         "Ist das Ergebnis noch nicht in der Liste, bitte etwas später noch "
                                         "einmal versuchen.")
                        : QStringLiteral("Bitte die Startnummer und den Nachnamen prüfen (die ersten drei "
                                         "Buchstaben genügen), so wie sie in der Ergebnisliste stehen. Ist "
                                         "das Ergebnis noch nicht in der Liste, bitte etwas später noch "
                                         "einmal versuchen."));
}

HttpReply TooManyTries()
{
    HttpReply r =
        message(429, QStringLiteral("Zu viele Versuche"),
                QStringLiteral("Von diesem Gerät kamen in der letzten Minute zu viele Anfragen ohne Treffer."),
                QStringLiteral("Bitte eine Minute warten und dann Startnummer und Nachnamen noch einmal "
                               "eingeben."));
    // In seconds, matching the minute named in the text.
    r.AddHeader("Retry-After", "60");
    return r;
}

HttpReply TooManyRenders()
{
    HttpReply r = message(429, QStringLiteral("Zu viele Urkunden"),
                          QStringLiteral("Von diesem Gerät wurden in der letzten Minute sehr viele Urkunden geholt."),
                          QStringLiteral("Bitte eine Minute warten und es dann noch einmal versuchen."));
    r.AddHeader("Retry-After", "60");
    return r;
}

HttpReply Busy()
{
    HttpReply r = message(503, QStringLiteral("Gerade viel los"),
                          QStringLiteral("Gerade werden sehr viele Urkunden auf einmal erstellt."),
                          QStringLiteral("Bitte in ein paar Sekunden noch einmal versuchen."));
    r.AddHeader("Retry-After", "5");
    return r;
}

HttpReply NotFound()
{
    return message(404, QStringLiteral("Seite nicht gefunden"), QStringLiteral("Diese Seite gibt es hier nicht."),
                   QStringLiteral("Die Urkunden gibt es auf der Startseite."));
}

HttpReply MethodNotAllowed(const QByteArray &allowed)
{
    HttpReply r = message(405, QStringLiteral("Nicht erlaubt"),
                          QStringLiteral("Diese Art von Anfrage nimmt der Server nicht an."),
                          QStringLiteral("Die Urkunden gibt es auf der Startseite."));
    // HTTP requires a 405 reply to list the methods the address does accept.
    r.AddHeader("Allow", allowed);
    return r;
}

HttpReply NotReady()
{
    HttpReply r = message(503, QStringLiteral("Noch keine Ergebnisse"),
                          QStringLiteral("Die Ergebnisse können gerade nicht gelesen werden."),
                          QStringLiteral("Bitte etwas später noch einmal versuchen."));
    r.AddHeader("Retry-After", "10");
    return r;
}

// The form is sent by POST, which keeps the PIN out of the address. The flag good only picks the
// message's colour; the status is the caller's choice, and an empty text leaves out the message.
HttpReply Kiosk(int status, const QString &text, bool good)
{
    QString body = QStringLiteral("<form class=\"lb-box\" action=\"/kiosk\" method=\"post\">\n<h2>Urkunde "
                                  "nachdrucken</h2>\n");
    // The class text begins with a blank so that it joins on as a second class: "lb-msg lb-ok".
    if (!text.isEmpty())
        body += QStringLiteral("<p class=\"lb-msg%1\">%2</p>\n")
                    .arg(good ? QStringLiteral(" lb-ok") : QString(), text.toHtmlEscaped());
    body += QStringLiteral("<label for=\"lb-startnr\">Startnummer</label>\n"
                           "<input id=\"lb-startnr\" name=\"startnr\" inputmode=\"numeric\" autocomplete=\"off\" "
                           "maxlength=\"20\" required autofocus>\n"
                           "<label for=\"lb-pin\">PIN</label>\n"
                           "<input id=\"lb-pin\" name=\"pin\" type=\"password\" inputmode=\"numeric\" "
                           "autocomplete=\"off\" maxlength=\"20\" required>\n"
                           "<button type=\"submit\">Drucken</button>\n</form>\n");
    return reply(status, QStringLiteral("Urkunde nachdrucken"), body);
}

}   // namespace ServePages
