#pragma once
// Where the program's shipped data lies: the sample project "Ehrenblatt", the help page and
// the fallback background "UrkundeLeer.jpg".

#include <QString>

namespace lb {

// Installed (executable in <prefix>/bin), the data lies in <prefix>/share/lorbeerblatt; in a
// build tree, where that folder does not exist, it lies beside the executable. The path has
// no trailing separator.
QString dataFolder();

// The rule of dataFolder for an executable in executableFolder.
QString dataFolderFor(const QString &executableFolder);

}   // namespace lb
