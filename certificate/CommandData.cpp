/*
 * Opens the template and then the results on the connections of DataCore and gathers the reasons
 * when they are not usable. Output points the connections at the files anew each time, while
 * intake does so only when the path differs from the one already set. Between calls,
 * m_columnsAddedTo remembers the results file whose columns are done.
 */
#include "certificate/CommandData.h"

#include "certificate/DataCore.h"
#include "store/Errors.h"
#include "store/ResultsStore.h"
#include "store/TemplateStore.h"

#include <QDir>
#include <exception>

namespace {
QString reasonOf(const std::exception &error)
{
    const auto *own = dynamic_cast<const ELorbeerblatt *>(&error);
    return own ? own->message() : QString::fromLocal8Bit(error.what());
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
}   // namespace

CommandData::CommandData(DataCore &core, Purpose purpose) : m_core(core), m_purpose(purpose)
{}

bool CommandData::Open(const QString &templatePath, const QString &resultsPath)
{
    m_reason.clear();
    // Both files are tried before the results are combined, so one failed Open can report two
    // reasons, one per line. The template comes first because openTemplate assigns m_reason, while
    // openResults appends to it.
    const bool templateUsable = openTemplate(templatePath);
    const bool resultsUsable = openResults(resultsPath);
    return templateUsable && resultsUsable;
}

bool CommandData::openTemplate(const QString &path)
{
    ABSDatabase &database = m_core.ABSDB;
    if (path.isEmpty()) {
        m_reason = QStringLiteral("In der Konfiguration ist kein Template eingetragen.");
        return false;
    }
    try {
        if (m_purpose == Purpose::Output || database.DatabaseFileName() != path) {
            database.Close();
            database.SetDatabaseFileName(path);
        }
        if (SqlRunner::RunSql(m_core.ABSQMain, SqlRunner::ModeOpen, TemplateStore::SelectTemplateStatement))
            return true;
        m_reason = QStringLiteral("Das Template %1 hat keine Zeile in der Tabelle Template.").arg(native(path));
        return false;
    } catch (const std::exception &error) {
        m_reason = reasonOf(error);
        return false;
    }
}

bool CommandData::openResults(const QString &path)
{
    if (path.isEmpty()) {
        appendReason(QStringLiteral("In der Konfiguration ist keine Ergebnisdatei eingetragen."));
        return false;
    }
    if (m_purpose == Purpose::Output) {
        try {
            if (RaceRecords::OpenForOutput(m_core.ABSDBNames, m_core.ABSQNames, path))
                return true;
            appendReason(QStringLiteral("Die Ergebnisdatei %1 enthält keine Ergebnisse.").arg(native(path)));
            return false;
        } catch (const std::exception &error) {
            appendReason(reasonOf(error));
            return false;
        }
    }

    ABSDatabase &database = m_core.ABSDBNames;
    const bool changed = database.DatabaseFileName() != path;
    if (changed) {
        database.Close();
        database.SetDatabaseFileName(path);
        // Forgotten on each change of file: going from A to B and back to A adds the columns to A
        // again.
        m_columnsAddedTo.clear();
    }
    try {
        // Also for a file that was missing when it was named: its columns are added once it is there.
        if (m_columnsAddedTo != path) {
            RaceRecords::AddOptionalColumns(m_core.ABSQNames);
            // Set only after the columns went in, so a failure leaves them to be tried again by
            // the next Open.
            m_columnsAddedTo = path;
        }
        // An empty table is usable; rows get TagDD and JahrYY derived where they lack them.
        RaceRecords::DeriveAndOpen(m_core.ABSQNames, RaceRecords::IntakeOrderQuery);
        return true;
    } catch (const std::exception &error) {
        // The engine's own text for the columns of a newly named file is shown by the caller.
        if (changed && m_columnsAddedTo != path)
            throw;
        // Reached when the path is unchanged, or when the columns went in but opening the table
        // failed. A column error that comes up again on the next Open with the same path therefore
        // ends here as a reason instead of passing to the caller.
        appendReason(reasonOf(error));
        return false;
    }
}

void CommandData::appendReason(const QString &reason)
{
    m_reason = m_reason.isEmpty() ? reason : m_reason + u'\n' + reason;
}
