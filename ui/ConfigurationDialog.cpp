/*
 * Shows a tree of page names beside a stack of pages, with a button bar below, and lets the user
 * fill path fields by typing or through file dialogs. A change of the tree's current item goes
 * through PageTreeChanged to ShowTab, which uses the item's position as the page index. The
 * widgets have no layout managers: FormResize places them after construction and at every resize,
 * and FormShow resets page, cursor and focus at every show. The two database buttons share the
 * caller's open dialog by reference, so that dialog must outlive this one.
 */
#include "ui/ConfigurationDialog.h"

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
    // The field starts 17 below its caption, so top 40 gives y 57 and a lower edge at 78, ahead of
    // the next caption at 88. The width of 300 is provisional, as FormResize sets the real one.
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

ConfigurationDialog::ConfigurationDialog(QFileDialog &open, QWidget *parent) : QDialog(parent), m_open(open)
{
    setObjectName(QStringLiteral("FormCfg"));
    setWindowTitle(QStringLiteral("Konfiguration"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    setSizeGripEnabled(true);
    setMinimumSize(MinimumSide, MinimumSide);
    resize(DesignWidth, DesignHeight);

    PageTree = new QTreeWidget(this);
    PageTree->setObjectName(QStringLiteral("PageTree"));
    PageTree->setHeaderHidden(true);
    PageTree->setRootIsDecorated(false);   // no connecting lines, no expanders
    PageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PageTree->setIconSize(QSize(16, 16));
    // The items must be added in the same order as the pages below, since the item's index selects
    // the page: 0 for Pfade, 1 for Netzwerk.
    auto *paths = new QTreeWidgetItem(PageTree, QStringList(QStringLiteral("Pfade")));
    paths->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    auto *network = new QTreeWidgetItem(PageTree, QStringList(QStringLiteral("Netzwerk")));
    network->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));

    PageStack = new QStackedWidget(this);
    PageStack->setObjectName(QStringLiteral("PageStack"));
    PageStack->setFrameShape(QFrame::StyledPanel);
    PathsPage = new QWidget;
    PathsPage->setObjectName(QStringLiteral("PathsPage"));
    NetworkPage = new QWidget;
    NetworkPage->setObjectName(QStringLiteral("NetworkPage"));
    // Adding the pages to the stack before they are filled lets their labels inherit the dialog's
    // Arial 8, which heading() raises to 10 points.
    PageStack->addWidget(PathsPage);
    PageStack->addWidget(NetworkPage);

    heading(QStringLiteral("Datenpfade"), PathsPage);
    EdDBTemplate = labelledField(QStringLiteral("Template für Urkunden"), 40, PathsPage);
    EdDBTemplate->setObjectName(QStringLiteral("EdDBTemplate"));
    EdDBNames = labelledField(QStringLiteral("Datenbank zur Bereitstellung der Namen und Leistungen"), 88, PathsPage);
    EdDBNames->setObjectName(QStringLiteral("EdDBNames"));
    EdWebOutDir = labelledField(QStringLiteral("Verzeichnis zum Export der Web- Urkunden:"), 136, PathsPage);
    EdWebOutDir->setObjectName(QStringLiteral("EdWebOutDir"));
    EdResultsUrl = labelledField(QStringLiteral("Adresse der Ergebnisseite"), 184, PathsPage);
    EdResultsUrl->setObjectName(QStringLiteral("EdResultsUrl"));
    EdResultsUrl->setPlaceholderText(QStringLiteral("https://www.verein.de/ergebnisse/"));
    EdResultsUrl->setToolTip(QStringLiteral("Wo die Ergebnisseite des Web-Exports im Internet steht; "
                                            "der QR-Code der Urkunden führt mit [Ergebnisseite] dorthin."));
    SBOpenTemplate = pickButton(QStringLiteral("Template suchen ..."), PathsPage);
    SBOpenTemplate->setObjectName(QStringLiteral("SBOpenTemplate"));
    SBOpenNames = pickButton(QStringLiteral("Datenbank suchen"), PathsPage);
    SBOpenNames->setObjectName(QStringLiteral("SBOpenNames"));
    SBOpenWebOut = pickButton(QStringLiteral("Ordner suchen ..."), PathsPage);
    SBOpenWebOut->setObjectName(QStringLiteral("SBOpenWebOut"));
    OpenWebOut = new QFileDialog(this, QStringLiteral("Verzeichnis für den Web-Export wählen ..."));
    OpenWebOut->setObjectName(QStringLiteral("OpenWebOut"));
    OpenWebOut->setOption(QFileDialog::DontUseNativeDialog);
    OpenWebOut->setFileMode(QFileDialog::Directory);
    OpenWebOut->setOption(QFileDialog::ShowDirsOnly);
    heading(QStringLiteral("Netzwerkverbindung konfigurieren"), NetworkPage);

    m_buttonBar = new QWidget(this);
    BBAbort =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), m_buttonBar);
    BBAbort->setObjectName(QStringLiteral("BBAbort"));
    // A push button in a dialog otherwise takes over the default role when it gets the focus;
    // without this, Enter could abort while Abbrechen is focused.
    BBAbort->setAutoDefault(false);
    BBOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), m_buttonBar);
    BBOk->setObjectName(QStringLiteral("BBOk"));
    BBOk->setDefault(true);   // Enter
    for (QPushButton *button : {BBAbort, BBOk})
        button->resize(qMax(85, button->sizeHint().width()), 25);

    connect(PageTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { lb::runShowingErrors([&] { PageTreeChanged(current); }); });
    connect(SBOpenTemplate, &QToolButton::clicked, this, lb::showingErrors([this] { SBOpenTemplateClick(); }));
    connect(SBOpenNames, &QToolButton::clicked, this, lb::showingErrors([this] { SBOpenNamesClick(); }));
    connect(SBOpenWebOut, &QToolButton::clicked, this, lb::showingErrors([this] { SBOpenWebOutClick(); }));
    connect(BBOk, &QPushButton::clicked, this, lb::showingErrors([this] { BBOkClick(); }));
    connect(BBAbort, &QPushButton::clicked, this, lb::showingErrors([this] { BBAbortClick(); }));   // also Escape

    // A hidden widget gets its resize event only when it is about to be shown, so the first
    // placement is made here. It must follow the creation of all widgets, since FormResize uses
    // them unchecked.
    FormResize();
}

// The tree's current item is not moved here, so a caller that wants both in step sets it too, as
// FormShow does. With two pages, -1 and 2 both lead to page 0.
void ConfigurationDialog::ShowTab(int index)
{
    try {
        if (index < 0 || index >= PageStack->count())
            index = 0;
        PageStack->setCurrentIndex(index);
    } catch (...) {
        // Switching a page is never worth an error box.
    }
}

void ConfigurationDialog::pickDatabase(const QString &title, const QString &filter, QLineEdit *target)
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

void ConfigurationDialog::SBOpenTemplateClick()
{
    pickDatabase(QStringLiteral("Urkunden- Template öffnen ..."),
                 QStringLiteral("Templates *.abs (*.abs);;Alle Dateien (*)"), EdDBTemplate);
}

void ConfigurationDialog::SBOpenNamesClick()
{
    pickDatabase(QStringLiteral("Datenbank für Namen öffnen ..."),
                 QStringLiteral("Leistungen *.abs (*.abs);;Alle Dateien (*)"), EdDBNames);
}

void ConfigurationDialog::SBOpenWebOutClick()
{
    // It starts in the folder of the field, or the nearest one above it that exists.
    QString folder = EdWebOutDir->text().trimmed();
    // Each round drops the last part of the path: if only /data exists, /data/web/2024 becomes
    // /data/web and then /data. A root that does not exist is its own parent, so the comparison
    // with up ends the loop there.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    // An empty field fails this test, and the dialog then stays in the folder it already has.
    if (QFileInfo(folder).isDir())
        OpenWebOut->setDirectory(folder);
    if (OpenWebOut->exec() != QDialog::Accepted || OpenWebOut->selectedFiles().isEmpty())
        return;
    EdWebOutDir->setText(QDir::toNativeSeparators(
        QDir::cleanPath(QFileInfo(OpenWebOut->selectedFiles().constFirst()).absoluteFilePath())));
}

void ConfigurationDialog::ShowNonModal()
{
    setModal(false);
    // On a dialog that is already visible show() does nothing, so the page stays as it is, and the
    // two calls after it bring the window to the front.
    show();
    raise();
    activateWindow();
}

void ConfigurationDialog::FormShow()
{
    // Setting the current item below sends no signal when item 0 is already current, so the page
    // is set directly as well.
    ShowTab(0);
    // Long paths are shown from their beginning.
    for (QLineEdit *edit : {EdDBTemplate, EdDBNames, EdWebOutDir, EdResultsUrl})
        edit->setCursorPosition(0);
    if (PageTree->topLevelItemCount() > 0)
        PageTree->setCurrentItem(PageTree->topLevelItem(0));
    if (PageTree->isEnabled())
        PageTree->setFocus(Qt::OtherFocusReason);
}

void ConfigurationDialog::FormResize()
{
    const int w = width();
    const int h = height();
    // At the design size of 504 x 308 the body is 308 - 41 = 267 high, the stack is 504 - 116 =
    // 388 wide, and the 25 high buttons start at (41 - 25) / 2 = 8 in the bar.
    const int bodyHeight = qMax(0, h - ButtonBarHeight);
    PageTree->setGeometry(0, 0, TreeWidth, bodyHeight);
    PageStack->setGeometry(TreeWidth, 0, qMax(0, w - TreeWidth), bodyHeight);
    m_buttonBar->setGeometry(0, bodyHeight, w, ButtonBarHeight);
    const int buttonTop = (ButtonBarHeight - BBOk->height()) / 2;
    BBAbort->move(8, buttonTop);
    BBOk->move(w - BBOk->width() - 15, buttonTop);

    // The stack has its new size by now, so this width is current. The 54 covers the left margin
    // of 8, the gap of 15 and the button of 22, and leaves 9 free at the right.
    const int fieldWidth = qMax(0, PageStack->contentsRect().width() - 54);
    for (QLineEdit *edit : {EdDBTemplate, EdDBNames, EdWebOutDir, EdResultsUrl})
        edit->resize(fieldWidth, FieldHeight);
    const int pickLeft = EdDBTemplate->x() + EdDBTemplate->width() + 15;
    // (21 - 22) / 2 is 0 in integer division, so a button's top is level with its field's.
    SBOpenTemplate->move(pickLeft, EdDBTemplate->y() + (FieldHeight - PickButtonSize) / 2);
    SBOpenNames->move(pickLeft, EdDBNames->y() + (FieldHeight - PickButtonSize) / 2);
    SBOpenWebOut->move(pickLeft, EdWebOutDir->y() + (FieldHeight - PickButtonSize) / 2);
}

void ConfigurationDialog::PageTreeChanged(QTreeWidgetItem *item)
{
    if (item)
        ShowTab(PageTree->indexOfTopLevelItem(item));
}

void ConfigurationDialog::BBOkClick()
{
    accept();
}
void ConfigurationDialog::BBAbortClick()
{
    // Edits stay in the fields after Abbrechen as well; only the dialog's result differs from OK.
    reject();
}

void ConfigurationDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void ConfigurationDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}
