#pragma once
// Per-element extras of a template file beyond the ten element rows: choices and objects
// that older copies of the program and the timing software never read, kept in a table of
// their own, `TemplateExtras` (columns `Element`, `Key`, `Value`, all text). The table is
// created when the first extra is written; a file without it simply has no extras.
//
// `Element` names the element an extra belongs to (a text element's name, "QR" for the
// QR code element) or is empty for extras of the whole template, such as the project's
// verification secret.

#include <QMap>
#include <QPair>
#include <QString>

class TemplateExtras
{
public:
    using Key = QPair<QString, QString>;   // (Element, Key)

    // Reads every extra of the template file; none when the table does not exist. Raises
    // EABSError when the file cannot be opened or read.
    static TemplateExtras read(const QString &templatePath);

    // Writes the given extras into the template file in one transaction, creating the table
    // when needed: each entry replaces the stored value of its (Element, Key); an entry whose
    // value is null removes the stored one. Other extras stay as they are. Raises EABSError.
    static void write(const QString &templatePath, const QMap<Key, QString> &changes);

    QString value(const QString &element, const QString &key, const QString &fallback = {}) const;
    bool contains(const QString &element, const QString &key) const;
    void set(const QString &element, const QString &key, const QString &value);
    const QMap<Key, QString> &all() const { return m_values; }

    static inline const QString TableName = QStringLiteral("TemplateExtras");

private:
    QMap<Key, QString> m_values;
};
