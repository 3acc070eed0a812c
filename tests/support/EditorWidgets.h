/*
 * Gives a test typed pointers into one template editor, all set together when the struct is
 * constructed and not refreshed afterwards.
 */
#pragma once
// The template editor's controls as a test reaches them: found by their object names.

#include "tests/support/RequiredChild.h"
#include "ui/MillimetreField.h"
#include "ui/QrCard.h"
#include "ui/TemplatePageView.h"
#include "ui/TemplateSketch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace lbtest {

// Holds plain pointers and deletes nothing, so it must not be used after its editor is gone. Each
// member's name is also the object name looked up: renaming one here means renaming the object in
// the editor as well.
struct EditorWidgets
{
    // The editor must already have built its controls. A member added below also needs its entry
    // in the constructor's list, or its pointer stays uninitialised.
    explicit EditorWidgets(const QWidget &editor);

    QTableWidget *LVElements;
    QLabel *LbQrHint;
    QrCard *GBQr;
    QGroupBox *GBElements;
    QPushButton *BBOk;
    QPushButton *BBAbort;
    TemplateSketch *Sketch;
    TemplatePageView *PagePanel;
    QRadioButton *RBSkizze;
    QRadioButton *RBSeite;
    QComboBox *CBPreviewWith;
    QToolButton *SBLongest;
    QLabel *LbNote;
    QGroupBox *GBCard;
    QLabel *LbElement;
    QLabel *LbInhalt;
    QLineEdit *EdContents;
    QPushButton *SBVars;
    QLineEdit *EdX0mm;
    UpDown *UDX0;
    QLineEdit *EdY0mm;
    UpDown *UDY0;
    QLineEdit *EdLmm;
    UpDown *UDL;
    QToolButton *SBFontDialog;
    QLabel *LbFontName;
    QLabel *LbFontHeight;
    QLabel *PnColor;
    QCheckBox *CBFett;
    QCheckBox *CBKursiv;
    QCheckBox *CBUnderline;
    QCheckBox *CBZentriert;
    QRadioButton *RBEmptyWholeText;
    QRadioButton *RBEmptyPlaceholder;
    QStatusBar *StatusBar;
    QMenu *PMVars;
    QAction *PmBGFile;
    QFileDialog *OpenBGFile;
    // Like the actions, a timer is no widget, yet it is looked up the same way.
    QTimer *RefreshList;
};

}   // namespace lbtest
