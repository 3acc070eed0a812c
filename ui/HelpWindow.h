#pragma once
// The program's help window: shows the HTML help page that lies beside the executable.

#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Loads the page and shows the window at the page's beginning. False (and nothing shown)
    // when the file does not exist.
    bool ShowHelpFile(const QString &path);

    QString CurrentFile() const;
    QTextBrowser *Browser = nullptr;
};
