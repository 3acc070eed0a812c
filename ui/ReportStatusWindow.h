#pragma once
// The report engine's status window: a small window with one line of text ("Erzeuge
// Seite 3", "Drucke Seite 3") that stays up while pages are made or printed.

#include <QDialog>

class QLabel;

class ReportStatusWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ReportStatusWindow(QWidget *parent = nullptr);

    // Shows the window with the text; an empty text hides it.
    void SetStatus(const QString &caption, const QString &text);
    QString StatusText() const;

private:
    QLabel *m_label;
};
