#include "certificate/CommandData.h"

#include "certificate/DataCore.h"
#include "store/ResultsStore.h"
#include "store/TemplateStore.h"

#include <exception>

CommandData::CommandData(DataCore &core, Purpose purpose) : m_core(core), m_purpose(purpose)
{}

bool CommandData::Open(const QString &templatePath, const QString &resultsPath)
{
    const bool templateUsable = openTemplate(templatePath);
    const bool resultsUsable = openResults(resultsPath);
    return templateUsable && resultsUsable;
}

bool CommandData::openTemplate(const QString &path)
{
    ABSDatabase &database = m_core.ABSDB;
    try {
        if (m_purpose == Purpose::Output || database.DatabaseFileName() != path) {
            database.Close();
            database.SetDatabaseFileName(path);
        }
        return m_core.QOMSQL.RunSql(m_core.ABSQMain, TQOMMySQLTools::ModeOpen, TemplateStore::SelectTemplateStatement);
    } catch (const std::exception &) {
        return false;
    }
}

bool CommandData::openResults(const QString &path)
{
    TQOMMySQLTools &sql = m_core.QOMSQL;
    if (m_purpose == Purpose::Output) {
        try {
            return RaceRecords::OpenForOutput(sql, m_core.ABSDBNames, m_core.ABSQNames, path);
        } catch (const std::exception &) {
            return false;
        }
    }

    ABSDatabase &database = m_core.ABSDBNames;
    const bool changed = database.DatabaseFileName() != path;
    if (changed) {
        database.Close();
        database.SetDatabaseFileName(path);
        m_columnsAddedTo.clear();
    }
    try {
        // Also for a file that was missing when it was named: its columns are added once it is there.
        if (m_columnsAddedTo != path) {
            RaceRecords::AddOptionalColumns(sql, m_core.ABSQNames);
            m_columnsAddedTo = path;
        }
        // An empty table is usable; rows get TagDD and JahrYY derived where they lack them.
        RaceRecords::DeriveAndOpen(sql, m_core.ABSQNames, RaceRecords::IntakeOrderQuery);
        return true;
    } catch (const std::exception &) {
        // The engine's own text for the columns of a newly named file is shown by the caller.
        if (changed && m_columnsAddedTo != path)
            throw;
        return false;
    }
}
