#pragma once
// The command "Neu aus Template anlegen ...": copies the shipped sample project to a folder
// the user chooses, lets him pick the template database of the copy and, when he agrees,
// points the results file and the web export folder into the copy as well.

#include <QString>

class QFileDialog;
class ConfigurationDialog;

// programDir holds the sample project; save asks for the target folder (set up here as a folder
// dialog); open is the dialog with
// which the configuration then picks the copied template.
void NewProjectFromTemplate(ConfigurationDialog &cfg, QFileDialog &save, QFileDialog &open, const QString &programDir);

// Copies source (a file or folder) into the destination folder, asking before it replaces
// existing files. True when everything was copied.
bool CopyDir(const QString &source, const QString &destination);
