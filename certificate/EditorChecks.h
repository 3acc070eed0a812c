#pragma once
// Warnings of the template editor beyond the fitting of texts (OverflowCheck.h): characters
// of a row's texts that no installed font can draw, and why the QR code element would not be
// drawn or not be readable.

#include "certificate/DraftPage.h"

#include <QString>
#include <QStringList>

class PreviewAthletes;

namespace EditorChecks {

// The glyph warnings of one text row over all athletes (the contents as written without any),
// "Startnr. 112: „ǅ“ kann keine Schrift darstellen", at most `limit` of them.
QStringList GlyphWarnings(const DraftPage &draft, int row, const PreviewAthletes &athletes, int limit = 20);

// The notes on the QR code element: no address for "[Ergebnisseite]", or a content too long
// for its size (measured with the athlete whose content is longest). Empty when all is well
// or the template has no QR code.
QStringList QrWarnings(const DraftPage &draft, const PreviewAthletes &athletes, const QString &resultsUrl);

inline const QString NoAddressText =
    QStringLiteral("Der QR-Code wird nicht gedruckt, solange in der Konfiguration keine \u201EAdresse der "
                   "Ergebnisseite\u201C eingetragen ist.");

}   // namespace EditorChecks
