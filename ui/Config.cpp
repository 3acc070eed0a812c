/*
 * Builds and runs the configuration dialog: a tree on the left selects one of the stacked pages on
 * the right, and a button bar closes the window. The paths live only in the three edit fields. The
 * pick buttons write into them, while OK and Abbrechen merely end the dialog with a result, so
 * filling the fields beforehand and storing them afterwards is up to the code that opens it.
 * Positions are set by hand: the constructor creates the widgets and FormResize places them, at
 * the end of construction and again at each resize.
 */
#include "ui/Config.h"

#include "store/UserMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int TreeWidth = 116;
constexpr int ButtonBarHeight = 41;
constexpr int FieldLeft = 8;
constexpr int FieldHeight = 21;
constexpr int PickButtonSize = 22;

// The label is moved by hand and belongs to no layout, so adjustSize has to follow the font
// change; otherwise the larger bold text could be cut off.
QLabel *heading(const QString &text, QWidget *page)
{
    auto *label = new QLabel(text, page);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: navy;"));
    label->move(FieldLeft, 8);
    label->adjustSize();
    return label;
}

QLineEdit *labelledField(const QString &caption, int top, QWidget *page)
{
    auto *label = new QLabel(caption, page);
    label->move(FieldLeft, top);
    label->adjustSize();
    auto *edit = new QLineEdit(page);
    // The width of 300 is only provisional, as FormResize replaces it. Left edge and top stay, and
    // FormResize reads them back to place the pick button beside the field.
    edit->setGeometry(FieldLeft, top + 17, 300, FieldHeight);
    label->setBuddy(edit);
    return edit;
}

QToolButton *pickButton(const QString &hint, QWidget *page)
{
    auto *button = new QToolButton(page);
    button->setIcon(page->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setToolTip(hint);
    button->setAutoRaise(false);
    button->resize(PickButtonSize, PickButtonSize);
    return button;
}

}   // namespace

// The file dialog is borrowed by reference and must outlive this window. It serves the two
// database fields, while the folder field gets a dialog of its own.
TFormCfg::TFormCfg(QFileDialog &open, QWidget *parent) : QDialog(parent), m_open(open)
{
    setObjectName(QStringLiteral("FormCfg"));
    setWindowTitle(QStringLiteral("Konfiguration"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    setSizeGripEnabled(true);
    setMinimumSize(MinimumSide, MinimumSide);
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
    // reach FormResize here, before the child widgets exist.
    resize(DesignWidth, DesignHeight);

    TVConfig = new QTreeWidget(this);
    TVConfig->setObjectName(QStringLiteral("TVConfig"));
    TVConfig->setHeaderHidden(true);
    TVConfig->setRootIsDecorated(false);   // no connecting lines, no expanders
    TVConfig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVConfig->setIconSize(QSize(16, 16));
    // The order of the tree entries must match the order in which the pages are added to PCConfig:
    // TVConfigChange uses the entry's index directly as the page index, so "Netzwerk", entry 1,
    // opens TS1.
    auto *paths = new QTreeWidgetItem(TVConfig, QStringList(QStringLiteral("Pfade")));
    paths->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    auto *network = new QTreeWidgetItem(TVConfig, QStringList(QStringLiteral("Netzwerk")));
    network->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));

    PCConfig = new QStackedWidget(this);
    PCConfig->setObjectName(QStringLiteral("PCConfig"));
    PCConfig->setFrameShape(QFrame::StyledPanel);
    // Created without a parent, because addWidget hands the page to the stacked widget, which then
    // owns it.
    TS0 = new QWidget;
    TS0->setObjectName(QStringLiteral("TS0"));
    TS1 = new QWidget;
    TS1->setObjectName(QStringLiteral("TS1"));
    PCConfig->addWidget(TS0);
    PCConfig->addWidget(TS1);

    heading(QStringLiteral("Datenpfade"), TS0);
    EdDBTemplate = labelledField(QStringLiteral("Template für Urkunden"), 40, TS0);
    EdDBTemplate->setObjectName(QStringLiteral("EdDBTemplate"));
    EdDBNames = labelledField(QStringLiteral("Datenbank zur Bereitstellung der Namen und Leistungen"), 88, TS0);
    EdDBNames->setObjectName(QStringLiteral("EdDBNames"));
    EdWebOutDir = labelledField(QStringLiteral("Verzeichnis zum Export der Web- Urkunden:"), 136, TS0);
    EdWebOutDir->setObjectName(QStringLiteral("EdWebOutDir"));
    SBOpenTemplate = pickButton(QStringLiteral("Template suchen ..."), TS0);
    SBOpenTemplate->setObjectName(QStringLiteral("SBOpenTemplate"));
    SBOpenNames = pickButton(QStringLiteral("Datenbank suchen"), TS0);
    SBOpenNames->setObjectName(QStringLiteral("SBOpenNames"));
    SBOpenWebOut = pickButton(QStringLiteral("Ordner suchen ..."), TS0);
    SBOpenWebOut->setObjectName(QStringLiteral("SBOpenWebOut"));
    OpenWebOut = new QFileDialog(this, QStringLiteral("Verzeichnis für den Web-Export wählen ..."));
    OpenWebOut->setObjectName(QStringLiteral("OpenWebOut"));
    OpenWebOut->setOption(QFileDialog::DontUseNativeDialog);
    // Directory mode is set on this separate dialog, so the shared one stays usable for picking
    // files.
    OpenWebOut->setFileMode(QFileDialog::Directory);
    OpenWebOut->setOption(QFileDialog::ShowDirsOnly);
    heading(QStringLiteral("Netzwerkverbindung konfigurieren"), TS1);

    m_buttonBar = new QWidget(this);
    BBAbort =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), m_buttonBar);
    BBAbort->setObjectName(QStringLiteral("BBAbort"));
    // An auto-default button becomes the default one when it gets the focus. Switching that off
    // here keeps Enter tied to OK in the rest of the dialog even after the focus has been on this
    // button.
    BBAbort->setAutoDefault(false);
    BBOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), m_buttonBar);
    BBOk->setObjectName(QStringLiteral("BBOk"));
    BBOk->setDefault(true);   // Enter
    // 85 pixels is the least width; a wider caption or a larger style enlarges the button. The
    // sizes must be fixed before FormResize runs, since it places the buttons by them.
    for (QPushButton *button : {BBAbort, BBOk})
        button->resize(qMax(85, button->sizeHint().width()), 25);

    connect(TVConfig, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { lb::runShowingErrors([&] { TVConfigChange(current); }); });
    connect(SBOpenTemplate, &QToolButton::clicked, this, lb::showingErrors([this] { SBOpenTemplateClick(); }));
    connect(SBOpenNames, &QToolButton::clicked, this, lb::showingErrors([this] { SBOpenNamesClick(); }));
    connect(SBOpenWebOut, &QToolButton::clicked, this, lb::showingErrors([this] { SBOpenWebOutClick(); }));
    connect(BBOk, &QPushButton::clicked, this, lb::showingErrors([this] { BBOkClick(); }));
    connect(BBAbort, &QPushButton::clicked, this, lb::showingErrors([this] { BBAbortClick(); }));   // also Escape

    FormResize();
}

void TFormCfg::ShowTab(int index)
{
    try {
        // An index outside the pages falls back to the first one: with two pages, both -1 and 2
        // show page 0. The selection in the tree is not moved along.
        if (index < 0 || index >= PCConfig->count())
            index = 0;
        PCConfig->setCurrentIndex(index);
    } catch (...) {
        // Switching a page is never worth an error box.
    }
}

// Lets the user choose one file and puts its absolute path, with the platform's separators, into
// target. Cancelling or an empty selection leaves the field as it was. The file is not opened or
// checked here.
void TFormCfg::pickDatabase(const QString &title, const QString &filter, QLineEdit *target)
{
    // Title and filter stay on the shared dialog for its next user; the start folder is
    // wherever the last user left it.
    m_open.setWindowTitle(title);
    m_open.setNameFilter(filter);
    if (m_open.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = m_open.selectedFiles();
    if (chosen.isEmpty())
        return;
    target->setText(QDir::toNativeSeparators(QFileInfo(chosen.constFirst()).absoluteFilePath()));
}

void TFormCfg::SBOpenTemplateClick()
{
    pickDatabase(QStringLiteral("Urkunden- Template öffnen ..."),
                 QStringLiteral("Templates *.abs (*.abs);;Alle Dateien (*)"), EdDBTemplate);
}

void TFormCfg::SBOpenNamesClick()
{
    pickDatabase(QStringLiteral("Datenbank für Namen öffnen ..."),
                 QStringLiteral("Leistungen *.abs (*.abs);;Alle Dateien (*)"), EdDBNames);
}

void TFormCfg::SBOpenWebOutClick()
{
    // It starts in the folder of the field, or the nearest one above it that exists.
    QString folder = EdWebOutDir->text().trimmed();
    // Each round drops the last part of the path. If only "D:/a" exists, "D:/a/b/c" becomes
    // "D:/a/b" and then "D:/a", where the loop ends. A root is its own parent, so a drive that is
    // not there would loop forever without the comparison.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    // False for an empty field or when no existing parent was found; the dialog then opens in the
    // folder it already had.
    if (QFileInfo(folder).isDir())
        OpenWebOut->setDirectory(folder);
    if (OpenWebOut->exec() != QDialog::Accepted || OpenWebOut->selectedFiles().isEmpty())
        return;
    EdWebOutDir->setText(QDir::toNativeSeparators(
        QDir::cleanPath(QFileInfo(OpenWebOut->selectedFiles().constFirst()).absoluteFilePath())));
}

void TFormCfg::ShowNonModal()
{
    // A change of modality takes effect only when a window is next shown, so it comes before
    // show(). If the window is already open, the calls after that bring it to the front.
    setModal(false);
    show();
    raise();
    activateWindow();
}

void TFormCfg::FormShow()
{
    // Needed besides the selection below: if the first entry is already current, setCurrentItem
    // sends no signal and the page would stay as it was. It also means that a ShowTab call made
    // before the window is shown is overridden.
    ShowTab(0);
    // Long paths are shown from their beginning.
    for (QLineEdit *edit : {EdDBTemplate, EdDBNames, EdWebOutDir})
        edit->setCursorPosition(0);
    if (TVConfig->topLevelItemCount() > 0)
        TVConfig->setCurrentItem(TVConfig->topLevelItem(0));
    if (TVConfig->isEnabled())
        TVConfig->setFocus(Qt::OtherFocusReason);
}

void TFormCfg::FormResize()
{
    const int w = width();
    const int h = height();
    // In a window lower than the button bar the body height stops at 0 instead of going negative.
    const int bodyHeight = qMax(0, h - ButtonBarHeight);
    TVConfig->setGeometry(0, 0, TreeWidth, bodyHeight);
    PCConfig->setGeometry(TreeWidth, 0, qMax(0, w - TreeWidth), bodyHeight);
    m_buttonBar->setGeometry(0, bodyHeight, w, ButtonBarHeight);
    // With the usual height of 25 the buttons sit (41 - 25) / 2 = 8 pixels below the top of the
    // bar.
    const int buttonTop = (ButtonBarHeight - BBOk->height()) / 2;
    BBAbort->move(8, buttonTop);
    BBOk->move(w - BBOk->width() - 15, buttonTop);

    // Read only after PCConfig has got its new geometry, because the inner width depends on it.
    // The 54 pixels cover the left edge 8, the gap 15, the button 22 and a margin of 9: an inner
    // width of 354 gives a field of 300 and a button from 323 to 345.
    const int fieldWidth = qMax(0, PCConfig->contentsRect().width() - 54);
    for (QLineEdit *edit : {EdDBTemplate, EdDBNames, EdWebOutDir})
        edit->resize(fieldWidth, FieldHeight);
    const int pickLeft = EdDBTemplate->x() + EdDBTemplate->width() + 15;
    // The button is one pixel higher than the field; (21 - 22) / 2 is cut to 0, so both start at
    // the same height.
    SBOpenTemplate->move(pickLeft, EdDBTemplate->y() + (FieldHeight - PickButtonSize) / 2);
    SBOpenNames->move(pickLeft, EdDBNames->y() + (FieldHeight - PickButtonSize) / 2);
    SBOpenWebOut->move(pickLeft, EdWebOutDir->y() + (FieldHeight - PickButtonSize) / 2);
}

void TFormCfg::TVConfigChange(QTreeWidgetItem *item)
{
    // The tree reports a null item when no entry is current any more; the page shown then stays.
    // An entry below the top level would have index -1, which ShowTab turns into page 0.
    if (item)
        ShowTab(TVConfig->indexOfTopLevelItem(item));
}

void TFormCfg::BBOkClick()
{
    accept();
}
void TFormCfg::BBAbortClick()
{
    // Closes with the result Rejected and does not restore the fields, so edited text remains in
    // them until something sets them again.
    reject();
}

void TFormCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs at each showing, not just the first, so a reopened dialog starts on the first page
    // again.
    FormShow();
}

void TFormCfg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}
