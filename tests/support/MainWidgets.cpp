#include "tests/support/MainWidgets.h"

namespace lbtest {

#define LB_CHILD(type, name) name(child<type>(main, QStringLiteral(#name)))

MainWidgets::MainWidgets(const QWidget &main)
    : LB_CHILD(QWidget, PSButton), LB_CHILD(QToolButton, SBNewFromTemplate), LB_CHILD(QToolButton, SBOpen),
      LB_CHILD(QToolButton, SBConfig), LB_CHILD(QToolButton, SBSelectPrinter), LB_CHILD(QPushButton, BBUrkunde),
      LB_CHILD(QPushButton, BBWebExport), LB_CHILD(QToolButton, SBExit), LB_CHILD(QToolButton, SBMyJSONDemo),
      LB_CHILD(QLabel, LBDemo), LB_CHILD(QCheckBox, CBShowFieldNames), LB_CHILD(QCheckBox, CBShowPrintPreview),
      LB_CHILD(QLabel, LBStartNr), LB_CHILD(QLineEdit, EdStartNr), LB_CHILD(QProgressBar, PBar),
      LB_CHILD(QStatusBar, SBar), LB_CHILD(QLabel, SBarPanel0), LB_CHILD(QLabel, SBarPanel1),
      LB_CHILD(QLabel, SBarResult), LB_CHILD(QAction, NeuAusTemplate1), LB_CHILD(QMenu, MenuRecent),
      LB_CHILD(QAction, Oeffnen1), LB_CHILD(QAction, Drucken1), LB_CHILD(QAction, Exportieren1),
      LB_CHILD(QAction, Importieren1), LB_CHILD(QAction, Ergebnisse1), LB_CHILD(QAction, Beenden1),
      LB_CHILD(QAction, Konfiguration2), LB_CHILD(QAction, Urkunde1), LB_CHILD(QAction, Hilfe2),
      LB_CHILD(QAction, ber1), LB_CHILD(QAction, UrkundenServer1)
{}

#undef LB_CHILD

}   // namespace lbtest
