#pragma once
// Shared support of the fuzz targets: the application object, message boxes answered at
// once, scratch folders, SQLite files made from the shipped SQL scripts, and the check that
// turns a broken property into a finding.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace lbfuzz {

// Creates the application object (once; offscreen, no display needed) and installs a message
// presenter that answers every box with its default button and counts it.
void StartApplication();
int MessagesShown();

// A folder that lives as long as the process (in /dev/shm where there is one).
QString ScratchDir();

// Runs an SQL script on a file (created when missing) through the SQLite C API.
void RunSqliteScript(const QString &file, const QByteArray &sql);
// Every row of the query, each column as text, NULL as "<NULL>".
std::vector<QStringList> ReadRows(const QString &file, const char *sql);

// A file of the source tree, by its path from the top folder.
QByteArray SourceFile(const char *relative);

// A ZIP archive in memory whose members are stored as they are (no compression: quick to
// make for every input), for the workbook readers.
QByteArray StoredZip(const std::vector<std::pair<QString, QByteArray>> &members);

// Reports a broken property and ends the process, so libFuzzer keeps the input.
[[noreturn]] void Fail(const char *property, const QString &detail = QString());

}   // namespace lbfuzz

#define LB_FUZZ_CHECK(condition, detail)                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::lbfuzz::Fail(#condition, detail);                                                                        \
    } while (false)
