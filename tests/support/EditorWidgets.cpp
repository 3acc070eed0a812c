/*
 * Fills each pointer of the struct by asking child for an object of the member's type under the
 * member's own name. One macro writes both from a single word, so the member and the name looked
 * up cannot drift apart.
 */
#include "tests/support/EditorWidgets.h"

namespace lbtest {

// LB_CHILD(QLabel, LbNote) becomes LbNote(child<QLabel>(editor, QStringLiteral("LbNote"))). The
// macro uses the constructor's parameter editor, so renaming that parameter means changing it here
// too.
#define LB_CHILD(type, name) name(child<type>(editor, QStringLiteral(#name)))

// Members are initialised in the order of their declaration, whatever the order here; keep both
// lists alike.
EditorWidgets::EditorWidgets(const QWidget &editor)
    : LB_CHILD(QTableWidget, LVElements), LB_CHILD(QLabel, LbQrHint), LB_CHILD(QrCard, GBQr),
      LB_CHILD(QGroupBox, GBElements), LB_CHILD(QPushButton, BBOk), LB_CHILD(QPushButton, BBAbort),
      LB_CHILD(TemplateSketch, Sketch), LB_CHILD(TemplatePageView, PagePanel), LB_CHILD(QRadioButton, RBSkizze),
      LB_CHILD(QRadioButton, RBSeite), LB_CHILD(QComboBox, CBPreviewWith), LB_CHILD(QToolButton, SBLongest),
      LB_CHILD(QLabel, LbNote), LB_CHILD(QGroupBox, GBCard), LB_CHILD(QLabel, LbElement), LB_CHILD(QLabel, LbInhalt),
      LB_CHILD(QLineEdit, EdContents), LB_CHILD(QPushButton, SBVars), LB_CHILD(QLineEdit, EdX0mm),
      LB_CHILD(UpDown, UDX0), LB_CHILD(QLineEdit, EdY0mm), LB_CHILD(UpDown, UDY0), LB_CHILD(QLineEdit, EdLmm),
      LB_CHILD(UpDown, UDL), LB_CHILD(QToolButton, SBFontDialog), LB_CHILD(QLabel, LbFontName),
      LB_CHILD(QLabel, LbFontHeight), LB_CHILD(QLabel, PnColor), LB_CHILD(QCheckBox, CBFett),
      LB_CHILD(QCheckBox, CBKursiv), LB_CHILD(QCheckBox, CBUnderline), LB_CHILD(QCheckBox, CBZentriert),
      LB_CHILD(QRadioButton, RBEmptyWholeText), LB_CHILD(QRadioButton, RBEmptyPlaceholder),
      LB_CHILD(QStatusBar, StatusBar), LB_CHILD(QMenu, PMVars), LB_CHILD(QAction, PmBGFile),
      LB_CHILD(QFileDialog, OpenBGFile), LB_CHILD(QTimer, RefreshList)
{}

#undef LB_CHILD

}   // namespace lbtest
