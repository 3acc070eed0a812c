#pragma once
// The XML reader of the workbook readers: QXmlStreamReader that counts how deep its elements
// nest and stops with an error below ImportLimits::MaxXmlDepth, so that no file, however
// deeply nested, costs more than a bounded stack of open elements. The readers themselves
// never recurse on the nesting of the file.

#include "store/ImportLimits.h"

#include <QIODevice>
#include <QXmlStreamReader>

class ImportXml : public QXmlStreamReader
{
public:
    ImportXml(QIODevice *device, ImportLimits &limits) : QXmlStreamReader(device), Limits(limits) {}

    // Hides QXmlStreamReader::readNext: the readers call this one.
    TokenType readNext()
    {
        const TokenType token = QXmlStreamReader::readNext();
        if (token == StartElement && ++m_depth > ImportLimits::MaxXmlDepth) {
            Limits.XmlTooDeep();
            raiseError(Limits.Reason());
        } else if (token == EndElement) {
            --m_depth;
        }
        return token;
    }

    // The text inside the element the reader stands on, its child elements' text included,
    // read up to the element's end; false when a limit was passed on the way.
    bool appendElementText(QString &text)
    {
        for (int depth = 1; depth > 0 && !atEnd();) {
            const TokenType token = readNext();
            if (token == Characters) {
                if (!Limits.CountRowText(this->text().size())) {
                    raiseError(Limits.Reason());
                    return false;
                }
                text += this->text();
            } else if (token == StartElement) {
                ++depth;
            } else if (token == EndElement) {
                --depth;
            }
        }
        return !hasError();
    }

    ImportLimits &Limits;

private:
    int m_depth = 0;
};
