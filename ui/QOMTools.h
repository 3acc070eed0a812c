#pragma once
// The numeric key filter of the editor's millimetre fields.

#include <QChar>
#include <QObject>

class TQOMTools : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Backspace, tab, '-' and the digits pass unchanged; every other key becomes QChar(0),
    // which discards the key press.
    static QChar FilterNumericKey(QChar key);
};
