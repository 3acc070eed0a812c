/*
 * Lets a test read and operate the main window through typed pointers, taken once at construction.
 */
#pragma once
// The main window's controls and menu items as a test reaches them: found by their object
// names.

#include "tests/support/RequiredChild.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace lbtest {

// Owns none of the objects it points to: build it after the window and stop using it before the
// window is destroyed. Copies point to the same controls.
struct MainWidgets
{
    // Sets every pointer below; none has a default value, so a new member must be added to the
    // constructor's list too.
    explicit MainWidgets(const QWidget &main);

    QWidget *PSButton;
    QToolButton *SBNewFromTemplate;
    QToolButton *SBOpen;
    QToolButton *SBConfig;
    QToolButton *SBSelectPrinter;
    QPushButton *BBUrkunde;
    QPushButton *BBWebExport;
    QToolButton *SBExit;
    QToolButton *SBMyJSONDemo;
    QLabel *LBDemo;
    QCheckBox *CBShowFieldNames;
    QCheckBox *CBShowPrintPreview;
    QLabel *LBStartNr;
    QLineEdit *EdStartNr;
    QProgressBar *PBar;
    QStatusBar *SBar;
    QLabel *SBarPrinterLabel;
    QLabel *SBarPrinter;
    QLabel *SBarResult;
    QAction *NewFromTemplateAction;
    QMenu *MenuRecent;
    QAction *OpenAction;
    QAction *PrintAction;
    QAction *ExportAction;
    QAction *ImportAction;
    QAction *ResultsAction;
    QAction *ExitAction;
    QAction *ConfigAction;
    QAction *TemplateAction;
    QAction *HelpAction;
    QAction *AboutAction;
    QAction *ServerAction;
};

}   // namespace lbtest
