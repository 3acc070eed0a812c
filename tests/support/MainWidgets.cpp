/*
 * Fills the struct's pointers from a main window that is already built, looking up widgets, menus
 * and actions alike by type and name. A control renamed in the window has to be renamed in the
 * struct too.
 */
#include "tests/support/MainWidgets.h"

namespace lbtest {

// The # turns the member's name into the text to look for: LB_CHILD(QProgressBar, PBar) becomes
// PBar(child<QProgressBar>(main, QStringLiteral("PBar"))).
#define LB_CHILD(type, name) name(child<type>(main, QStringLiteral(#name)))

// The parameter has to be called main, since the macro's text refers to it by that name.
MainWidgets::MainWidgets(const QWidget &main)
    : LB_CHILD(QWidget, PSButton), LB_CHILD(QToolButton, SBNewFromTemplate), LB_CHILD(QToolButton, SBOpen),
      LB_CHILD(QToolButton, SBConfig), LB_CHILD(QToolButton, SBSelectPrinter), LB_CHILD(QPushButton, BBUrkunde),
      LB_CHILD(QPushButton, BBWebExport), LB_CHILD(QToolButton, SBExit), LB_CHILD(QToolButton, SBMyJSONDemo),
      LB_CHILD(QLabel, LBDemo), LB_CHILD(QCheckBox, CBShowFieldNames), LB_CHILD(QCheckBox, CBShowPrintPreview),
      LB_CHILD(QLabel, LBStartNr), LB_CHILD(QLineEdit, EdStartNr), LB_CHILD(QProgressBar, PBar),
      LB_CHILD(QStatusBar, SBar), LB_CHILD(QLabel, SBarPrinterLabel), LB_CHILD(QLabel, SBarPrinter),
      LB_CHILD(QLabel, SBarResult), LB_CHILD(QAction, NewFromTemplateAction), LB_CHILD(QMenu, MenuRecent),
      LB_CHILD(QAction, OpenAction), LB_CHILD(QAction, PrintAction), LB_CHILD(QAction, ExportAction),
      LB_CHILD(QAction, ImportAction), LB_CHILD(QAction, ResultsAction), LB_CHILD(QAction, ExitAction),
      LB_CHILD(QAction, ConfigAction), LB_CHILD(QAction, TemplateAction), LB_CHILD(QAction, HelpAction),
      LB_CHILD(QAction, AboutAction), LB_CHILD(QAction, ServerAction)
{}

#undef LB_CHILD

}   // namespace lbtest
