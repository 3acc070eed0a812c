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

struct MainWidgets
{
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
    QLabel *SBarPanel0;
    QLabel *SBarPanel1;
    QLabel *SBarResult;
    QAction *NeuAusTemplate1;
    QMenu *MenuRecent;
    QAction *Oeffnen1;
    QAction *Drucken1;
    QAction *Exportieren1;
    QAction *Importieren1;
    QAction *Ergebnisse1;
    QAction *Beenden1;
    QAction *Konfiguration2;
    QAction *Urkunde1;
    QAction *Hilfe2;
    QAction *ber1;
    QAction *UrkundenServer1;
};

}   // namespace lbtest
