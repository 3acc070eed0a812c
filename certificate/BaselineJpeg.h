#pragma once
// Tells whether JPEG file bytes can go into a PDF as they are (a DCTDecode stream): a
// baseline JPEG of 8 bits per sample in grey or colour, which every PDF reader can show.
// Progressive, arithmetic-coded, 12-bit and CMYK pictures are left to be encoded anew.

#include <QByteArray>
#include <QSize>

struct BaselineJpeg
{
    QSize size;           // pixels
    int components = 0;   // 1 grey, 3 colour
};

// Reads the frame header; false when the bytes are no such JPEG.
bool ReadBaselineJpeg(const QByteArray &bytes, BaselineJpeg *info);
