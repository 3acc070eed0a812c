#pragma once
// Draws certificate pages of a snapshot as one PDF file in memory, on the calling thread (a
// worker of the server's render pool): the one place where the server turns pages into a
// document, drawn by the same renderer and PDF writer as the web export's files.

#include "net/ServeSnapshot.h"

#include <vector>

namespace CertificateRenderer {

// The pages of the athletes at these indexes, in this order. Raises EReportError.
inline QByteArray Pdf(const ServeSnapshot &snapshot, const std::vector<int> &indexes)
{
    ReportDocument document;
    for (const int index : indexes)
        document.pages.push_back(snapshot.pages.pages[size_t(index)]);
    const QByteArray written = snapshot.info.FileBytes(document);
    // The writer's array has room to spare for a longer file. The file goes into the cache
    // and to every client in an array of its own size; the writer's larger one is free again
    // for the next certificate this thread draws.
    return QByteArray(written.constData(), written.size());
}

}   // namespace CertificateRenderer
