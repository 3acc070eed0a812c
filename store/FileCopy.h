#pragma once
// Recursive file copy, standing in for the desktop shell's copy operation.

#include <QString>
#include <functional>

namespace FileCopy {

// What to do when a file exists at the destination.
enum class Collision {
    Replace,   // replace without asking
    Rename,    // give the copy a new name ("Kopie von ...")
    Ask        // ask the question passed to Copy
};

// The answer to "replace the existing file?".
enum class ReplaceAnswer {
    Replace,
    ReplaceAll,   // this one and every later one, without asking again
    Skip,
    Cancel   // stops the copy
};
// Asked for an existing file at target; the copy's caller puts the question to the user.
using ReplaceQuestion = std::function<ReplaceAnswer(const QString &target)>;
// Told the German text of a problem that stopped (part of) the copy; the windows show it
// in a box titled ErrorTitle.
using ProblemReport = std::function<void(const QString &text)>;
inline const QString ErrorTitle = QStringLiteral("Fehler beim Kopieren");

// Copies everything that matches sourcePattern (a file or folder path, or a folder followed
// by a wildcard name such as "*.*") into destinationFolder; folders are copied with their
// whole contents as subfolders of the destination. Missing destination folders are created.
// Each file is written to a temporary name and renamed, so no half-written file is left.
// With Collision::Ask, ask decides for each existing file (none given: the file is kept and
// the copy stops). Each problem is told to report. Returns true when everything was copied;
// false after an error or a cancel.
bool Copy(const QString &sourcePattern, const QString &destinationFolder, Collision collision,
          const ReplaceQuestion &ask = {}, const ProblemReport &report = {});

}   // namespace FileCopy
