#pragma once
// Exception classes of the program. Every error a user can meet carries a German or
// engine text that the standard error display shows as it is.

#include <QString>
#include <exception>
#include <string>

class ELorbeerblatt : public std::exception
{
public:
    explicit ELorbeerblatt(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Raised by the database seam with the engine's own text.
class EABSError : public ELorbeerblatt
{
public:
    using ELorbeerblatt::ELorbeerblatt;
};

// Raised by the settings component (registry access).
class ERegistryException : public ELorbeerblatt
{
public:
    using ELorbeerblatt::ELorbeerblatt;
};

// Raised by the page output (picture that cannot be decoded, printer or file that cannot be written).
class EReportError : public ELorbeerblatt
{
public:
    using ELorbeerblatt::ELorbeerblatt;
};

// What a print run or a web export stopped with "Abbrechen" in the status window says: how
// far it came. The finished certificates stay; a stop is no error.
inline QString RunCancelledText(int done, int total)
{
    return QStringLiteral("Abgebrochen nach %1 von %2 Urkunden").arg(done).arg(total);
}
