#pragma once
// The command "Neu aus Template anlegen ...": copies the shipped sample project to a folder
// the user chooses and lets him pick the template database of the copy.

#include <QString>

class QFileDialog;
class TFormCfg;

// programDir holds the sample project; save asks for the target folder; open is the dialog with
// which the configuration then picks the copied template.
void NewProjectFromTemplate(TFormCfg &cfg, QFileDialog &save, QFileDialog &open, const QString &programDir);

// Copies source (a file or folder) into the destination folder, asking before it replaces
// existing files. True when everything was copied.
bool CopyDir(const QString &source, const QString &destination);
