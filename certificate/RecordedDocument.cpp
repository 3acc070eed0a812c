/*
 * Converts colours both ways by shifting and masking bytes: 0x000080FF gives red 255, green 128,
 * blue 0.
 */
#include "certificate/RecordedDocument.h"

QColor ColorFromWindows(int value)
{
    const auto v = static_cast<unsigned int>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int WindowsFromColor(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}
