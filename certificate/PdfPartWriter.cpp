/*
 * Builds a complete PDF file in memory from chosen pages of an opened qpdf document. Write numbers
 * the catalog, page tree and info, queues the pages and then drains the queue; writing an object
 * queues what it refers to, so the file gathers just what its own parts lead to. The
 * cross-reference table follows at the end, from the offsets noted along the way. Stream data
 * stays in the writer between calls, so files that share a font or picture read it from the source
 * once.
 */
#include "certificate/PdfPartWriter.h"

#include <qpdf/Buffer.hh>

#include <QCryptographicHash>
#include <cstdio>
#include <deque>
#include <stdexcept>

namespace {

// One file in the making: objects get their numbers as they are first referred to.
class FileBuilder
{
public:
    // Keeps a reference to the caller's buffer, to which Write also appends directly. Offsets are
    // positions in that buffer, so it must start with the file's first byte.
    explicit FileBuilder(QByteArray &out) : m_out(out) {}

    // The number of an object of the source in this file.
    int numberOf(const QPDFObjectHandle &object)
    {
        const QPDFObjGen id = object.getObjGen();
        auto found = m_numbers.find(id);
        if (found != m_numbers.end())
            return found->second;
        // Numbered and queued in one step, and entered in the map before it is written. An object
        // that refers back to itself, or is shared by several, thus gets one number and is written
        // once.
        const int number = Reserve();
        m_numbers.emplace(id, number);
        m_queue.emplace_back(object, number);
        return number;
    }

    // For objects that Write composes itself: they get a number but no place in the queue. Numbers
    // start at 1, as 0 belongs to the head of the free list.
    int Reserve() { return ++m_count; }
    int Count() const { return m_count; }

    // Writes a value in PDF syntax; indirect objects become references. A key in skipKeys
    // of the outermost dictionary is left out.
    void value(const QPDFObjectHandle &object, const std::vector<const char *> &skipKeys = {})
    {
        if (object.isIndirect()) {
            appendNumber(numberOf(object));
            m_out.append(" 0 R", 4);
            return;
        }
        direct(object, skipKeys);
    }

    // Writes the object's own content even if it is indirect, as is needed between "obj" and
    // "endobj", where value() would put a reference to itself. Nested values go through value()
    // and may join the queue. skipKeys is not handed down, so a key of the same name deeper inside
    // stays.
    void direct(QPDFObjectHandle object, const std::vector<const char *> &skipKeys = {})
    {
        if (object.isDictionary()) {
            m_out.append("<<", 2);
            for (const std::string &key : object.getKeys()) {
                bool skip = false;
                for (const char *k : skipKeys)
                    skip = skip || key == k;
                if (skip)
                    continue;
                m_out.append(' ');
                m_out.append(QPDFObjectHandle::newName(key).unparse().c_str());
                m_out.append(' ');
                value(object.getKey(key));
            }
            m_out.append(" >>", 3);
        } else if (object.isArray()) {
            m_out.append('[');
            const int n = object.getArrayNItems();
            for (int i = 0; i < n; ++i) {
                m_out.append(' ');
                value(object.getArrayItem(i));
            }
            m_out.append(" ]", 2);
        } else if (object.isStream()) {
            // PDF allows streams only as indirect objects, and Write handles those itself.
            throw std::logic_error("direct stream");
        } else {
            const std::string text = object.unparse();
            m_out.append(text.data(), qsizetype(text.size()));
        }
    }

    void beginObject(int number)
    {
        // Numbers need not be written in order, so the table grows to fit the one at hand.
        if (size_t(number) >= m_offsets.size())
            m_offsets.resize(size_t(number) + 1, 0);
        m_offsets[size_t(number)] = m_out.size();
        appendNumber(number);
        m_out.append(" 0 obj\n", 7);
    }
    void endObject() { m_out.append("\nendobj\n", 8); }

    void appendNumber(qint64 number)
    {
        char text[24];
        const int n = std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(number));
        m_out.append(text, n);
    }

    bool nextQueued(QPDFObjectHandle *object, int *number)
    {
        if (m_queue.empty())
            return false;
        *object = m_queue.front().first;
        *number = m_queue.front().second;
        m_queue.pop_front();
        return true;
    }

    // Call it after the last object, when the count is final and the offsets are known. Readers
    // find entries by position, so each must be exactly 20 bytes: ten digits, a space, five
    // digits, a space, the letter, a space and the line end.
    void writeXref()
    {
        const qsizetype start = m_out.size();
        m_out.append("xref\n0 ", 7);
        appendNumber(m_count + 1);
        m_out.append("\n0000000000 65535 f \n", 21);
        m_offsets.resize(size_t(m_count) + 1, 0);
        for (int i = 1; i <= m_count; ++i) {
            char entry[24];
            std::snprintf(entry, sizeof(entry), "%010lld 00000 n \n", static_cast<long long>(m_offsets[size_t(i)]));
            m_out.append(entry, 20);
        }
        m_xrefStart = start;
    }
    qsizetype XrefStart() const { return m_xrefStart; }

private:
    QByteArray &m_out;
    std::map<QPDFObjGen, int> m_numbers;
    std::deque<std::pair<QPDFObjectHandle, int>> m_queue;
    std::vector<qsizetype> m_offsets;
    qsizetype m_xrefStart = 0;
    int m_count = 0;
};

// True if Flate is the only filter, named directly or in an array of one, and has no parameters
// such as a predictor. qpdf gives a null object for a missing key, so absent entries need no check
// of their own.
bool isPlainFlate(QPDFObjectHandle dict)
{
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    return filter.isName() && filter.getName() == "/FlateDecode" && dict.getKey("/DecodeParms").isNull();
}

}   // namespace

PdfPartWriter::PdfPartWriter(QPDF &source, bool compress)
    : m_source(source), m_compress(compress), m_version(source.getPDFVersion())
{
    QPDFObjectHandle catalog = source.getRoot();
    // What the source's catalog holds besides type and page tree goes into every file; those two
    // are left out because Write puts in its own.
    for (const std::string &key : catalog.getKeys()) {
        if (key != "/Pages" && key != "/Type")
            m_catalogExtras.emplace_back(key, catalog.getKey(key));
    }
    if (m_version.empty())
        m_version = "1.4";
}

const PdfPartWriter::Stream &PdfPartWriter::streamOf(QPDFObjectHandle stream)
{
    // Kept by the source's object id, which holds across files, unlike the numbers of a
    // FileBuilder.
    const QPDFObjGen id = stream.getObjGen();
    auto found = m_streams.find(id);
    if (found != m_streams.end())
        return found->second;
    Stream entry;
    // Without compression a plain Flate stream is unpacked, and "decoded" tells Write to drop its
    // filter entries. Other streams, such as JPEG pictures, keep their bytes and their filter.
    if (!m_compress && isPlainFlate(stream.getDict())) {
        entry.data = stream.getStreamData(qpdf_dl_generalized);
        entry.decoded = true;
    } else {
        entry.data = stream.getRawStreamData();
    }
    return m_streams.emplace(id, std::move(entry)).first->second;
}

QByteArray PdfPartWriter::Write(std::vector<QPDFPageObjectHelper> pages, QPDFObjectHandle info)
{
    QByteArray out;
    out.reserve(96 * 1024);
    out.append("%PDF-");
    out.append(m_version.c_str());
    // A comment line of bytes above 127, by which other programs can tell that the file is binary.
    out.append("\n%\xE2\xE3\xCF\xD3\n");
    FileBuilder file(out);

    // Reserved in this order, they become 1, 2 and 3. The pages follow from 4 on and stand first
    // in the queue, ahead of what the catalog's extra entries add.
    const int catalog = file.Reserve();
    const int tree = file.Reserve();
    const int infoNumber = file.Reserve();
    std::vector<int> pageNumbers;
    pageNumbers.reserve(pages.size());
    for (QPDFPageObjectHelper &page : pages)
        pageNumbers.push_back(file.numberOf(page.getObjectHandle()));

    file.beginObject(catalog);
    out.append("<< /Type /Catalog /Pages ");
    file.appendNumber(tree);
    out.append(" 0 R");
    for (auto &[key, value] : m_catalogExtras) {
        out.append(' ');
        out.append(key.c_str());
        out.append(' ');
        file.value(value);
    }
    out.append(" >>");
    file.endObject();

    file.beginObject(tree);
    out.append("<< /Type /Pages /Kids [");
    for (int number : pageNumbers) {
        out.append(' ');
        file.appendNumber(number);
        out.append(" 0 R");
    }
    out.append(" ] /Count ");
    file.appendNumber(qint64(pages.size()));
    out.append(" >>");
    file.endObject();

    file.beginObject(infoNumber);
    file.direct(info);
    file.endObject();

    // The pages first (their parent is this file's page tree), then all they refer to.
    QPDFObjectHandle object;
    int number = 0;
    QByteArray contentDigest;
    while (file.nextQueued(&object, &number)) {
        file.beginObject(number);
        if (object.isStream()) {
            const Stream &stream = streamOf(object);
            // The source's length may be wrong for decoded data, and as a reference it would pull
            // in an object that nothing here needs.
            std::vector<const char *> skip {"/Length"};
            if (stream.decoded) {
                skip.push_back("/Filter");
                skip.push_back("/DecodeParms");
            }
            QPDFObjectHandle dict = object.getDict();
            // The dictionary with its length first, then the data as it is.
            out.append("<< /Length ");
            file.appendNumber(qint64(stream.data->getSize()));
            QByteArray rest;
            {
                // Entries of the dictionary besides the length, written through the builder.
                const qsizetype mark = out.size();
                file.direct(dict, skip);
                // The builder writes to the end of the file only, so the entries are written
                // there, cut out and put back after the length. What is left still ends in ">>",
                // which closes the dictionary opened above.
                rest = out.mid(mark + 2);   // without its opening "<<"
                out.truncate(mark);
            }
            out.append(rest);
            out.append("\nstream\n");
            out.append(reinterpret_cast<const char *>(stream.data->getBuffer()), qsizetype(stream.data->getSize()));
            out.append("\nendstream");
            // At most 256 bytes from each stream, until 4096 are reached: enough to tell files
            // apart without hashing whole fonts and pictures.
            if (contentDigest.size() < 4096)
                contentDigest.append(reinterpret_cast<const char *>(stream.data->getBuffer()),
                                     qsizetype(std::min<size_t>(stream.data->getSize(), 256)));
        } else if (object.isPageObject()) {
            out.append("<< /Parent ");
            file.appendNumber(tree);
            out.append(" 0 R");
            const qsizetype mark = out.size();
            // The source's parent would lead to its whole page tree and so draw all other pages
            // into this file.
            file.direct(object, {"/Parent"});
            const QByteArray rest = out.mid(mark + 2);
            out.truncate(mark);
            out.append(rest);
        } else {
            file.direct(object);
        }
        file.endObject();
    }

    file.writeXref();
    // A file identifier from what the file shows and says.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(contentDigest);
    hash.addData(QByteArray::fromStdString(info.unparse()));
    // Depends only on content and info, so the same input gives the same identifier. It is written
    // twice below, as PDF asks for a permanent and a changing one, which are equal in a new file.
    const QByteArray id = hash.result().toHex().toUpper();
    out.append("trailer\n<< /Size ");
    // One more than the highest number, as the size counts entry 0 as well.
    file.appendNumber(file.Count() + 1);
    out.append(" /Root ");
    file.appendNumber(catalog);
    out.append(" 0 R /Info ");
    file.appendNumber(infoNumber);
    out.append(" 0 R /ID [<" + id + "><" + id + ">] >>\nstartxref\n");
    file.appendNumber(file.XrefStart());
    out.append("\n%%EOF\n");
    return out;
}
