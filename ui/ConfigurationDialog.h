#pragma once
// Configuration dialog: the three data paths of the program. Its three edit fields are the
// live settings; every command reads their current text when it needs a path. Nothing is
// stored or restored by the dialog itself: "OK" and "Abbrechen" both just close it (the main
// window writes the settings when OK closes it).

#include <QDialog>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class ConfigurationDialog : public QDialog
{
    Q_OBJECT
public:
    // open = the data module's shared file-open dialog.
    explicit ConfigurationDialog(QFileDialog &open, QWidget *parent = nullptr);

    QLineEdit *EdDBTemplate = nullptr;   // template database file
    QLineEdit *EdDBNames = nullptr;      // results database file
    QLineEdit *EdWebOutDir = nullptr;    // web export folder
    QLineEdit *EdResultsUrl = nullptr;   // address the results page is published under

    QTreeWidget *PageTree = nullptr;       // "Pfade", "Netzwerk": the only way to switch pages
    QStackedWidget *PageStack = nullptr;   // the pages, without tabs
    QWidget *PathsPage = nullptr;          // page "Pfade"
    QWidget *NetworkPage = nullptr;        // page "Netzwerk"
    QToolButton *SBOpenTemplate = nullptr;
    QToolButton *SBOpenNames = nullptr;
    QToolButton *SBOpenWebOut = nullptr;   // "Ordner suchen ..."
    QFileDialog *OpenWebOut = nullptr;     // its folder dialog
    QPushButton *BBOk = nullptr;
    QPushButton *BBAbort = nullptr;

    // Shows the page with the given index; an index out of range shows the first page.
    void ShowTab(int index);

    // Let the user pick the template / results database with the shared open dialog.
    // A confirmed pick puts the chosen full path into the field; a cancel changes nothing.
    void SBOpenTemplateClick();
    void SBOpenNamesClick();
    // Lets the user pick the web export folder; a confirmed pick puts its full path into the field.
    void SBOpenWebOutClick();

    // Shows the dialog without blocking (new project command).
    void ShowNonModal();

    // Handlers of the dialog's own events.
    void FormShow();
    void FormResize();
    void PageTreeChanged(QTreeWidgetItem *item);
    void BBOkClick();
    void BBAbortClick();

    static constexpr int DesignWidth = 504;
    static constexpr int DesignHeight = 308;
    static constexpr int MinimumSide = 250;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pickDatabase(const QString &title, const QString &filter, QLineEdit *target);

    QFileDialog &m_open;
    QWidget *m_buttonBar = nullptr;
};
