#pragma once
// Writes runs of pages of one PDF held in libqpdf as standalone PDF files: each file gets
// its pages with every object they use (fonts, pictures, graphics states), numbered anew
// from 1, its own catalogue, page tree and information dictionary. The objects of a batch's
// pages repeat from file to file, so their stream data is read once per writer.
//
// Writing the bytes directly spares building a document per file in libqpdf; the source
// is read only and must stay alive while the writer is used.

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QByteArray>
#include <map>
#include <memory>
#include <vector>

class PdfPartWriter
{
public:
    // compress: streams stay as the source has them (compressed); otherwise Flate streams
    // are written decoded.
    PdfPartWriter(QPDF &source, bool compress);

    // A file of the pages; catalogExtras are the source catalogue's entries besides its page
    // tree, info the information dictionary (direct) of the file. Raises std::exception.
    QByteArray Write(std::vector<QPDFPageObjectHelper> pages, QPDFObjectHandle info);

private:
    struct Stream
    {
        std::shared_ptr<Buffer> data;
        bool decoded = false;
    };
    const Stream &streamOf(QPDFObjectHandle stream);

    QPDF &m_source;
    bool m_compress;
    std::string m_version;
    std::vector<std::pair<std::string, QPDFObjectHandle>> m_catalogExtras;
    std::map<QPDFObjGen, Stream> m_streams;
};
