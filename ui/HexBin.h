#pragma once
// Small text helper of the editor's preview.

#include <QObject>
#include <QString>

class THexBin : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The text without spaces and tabs at its start and end; every other character
    // (line breaks included) stays.
    static QString TrimBlanks(const QString &text);
};
