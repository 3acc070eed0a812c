/*
 * Walks the JPEG's marker segments from the start-of-image bytes FF D8 to the first frame header
 * and decides there. Entropy-coded data is never parsed, and info is written only on success.
 */
#include "certificate/BaselineJpeg.h"

bool ReadBaselineJpeg(const QByteArray &bytes, BaselineJpeg *info)
{
    const auto byte = [&bytes](qsizetype at) { return int(quint8(bytes[at])); };
    const qsizetype size = bytes.size();
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (byte(at) != 0xFF)
            return false;
        const int marker = byte(at + 1);
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {   // no length
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so a segment at offset 2 with
        // length 16 puts the next marker at 2 + 2 + 16 = 20.
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        if (length < 2 || at + 2 + length > size)
            return false;
        // C4, C8 and CC lie within the range but are no frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Only SOF0, the baseline frame, with 8-bit samples in one or three components.
            if (marker != 0xC0 || length < 8)
                return false;
            // With length at least 8 and the segment inside the data, byte at + 9 can be read.
            const int precision = byte(at + 4);
            const int height = (byte(at + 5) << 8) | byte(at + 6);
            const int width = (byte(at + 7) << 8) | byte(at + 8);
            const int components = byte(at + 9);
            if (precision != 8 || width == 0 || height == 0 || (components != 1 && components != 3))
                return false;
            info->size = QSize(width, height);
            info->components = components;
            return true;
        }
        if (marker == 0xDA || marker == 0xD9)   // scan data or end before any frame
            return false;
        at += 2 + length;
    }
    return false;
}
