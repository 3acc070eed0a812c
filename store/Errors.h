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

// Raised by the report engine (picture that cannot be decoded, file that cannot be written).
class EReportError : public ELorbeerblatt
{
public:
    using ELorbeerblatt::ELorbeerblatt;
};

// Raised when the user stops a print run or a web export with "Abbrechen" in the status
// window, after the certificate in work. The command ends the run quietly: the finished
// certificates stay, and the text says how far it came.
class ERunCancelled : public ELorbeerblatt
{
public:
    ERunCancelled(int done, int total)
        : ELorbeerblatt(QStringLiteral("Abgebrochen nach %1 von %2 Urkunden").arg(done).arg(total)), m_done(done),
          m_total(total)
    {}
    int done() const { return m_done; }
    int total() const { return m_total; }

private:
    int m_done, m_total;
};
