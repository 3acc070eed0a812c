#pragma once
// Flate (zlib) streams for PDF files. A PDF file holds a few small streams, one per page;
// making zlib's state afresh for each costs several times compressing the stream itself, so
// each thread keeps one state per level and only resets it.

#include <QByteArray>

namespace FlateCompression {

// The zlib stream of bytes (as /FlateDecode reads it), at level 0..9 or -1 for zlib's default.
QByteArray Compressed(const QByteArray &bytes, int level = -1);

}   // namespace FlateCompression
