#pragma once
// The status window of the certificate runs: a small window with one line of text ("Erzeuge
// Seite 3", "Drucke Seite 3") that stays up while pages are made or printed, and the button
// "Abbrechen" that asks a long run to stop after the certificate in work.

#include <QDialog>

class QLabel;
class QPushButton;

class ReportStatusWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ReportStatusWindow(QWidget *parent = nullptr);

    // Shows the window with the text; an empty text hides it.
    void SetStatus(const QString &caption, const QString &text);
    QString StatusText() const;

    // Whether "Abbrechen" (or Esc) was pressed since the last ResetCancel. The run that
    // reads it decides when to stop; until then the button stays greyed.
    bool CancelRequested() const { return m_cancelRequested; }
    void ResetCancel();

    QPushButton *CancelButton() const { return m_cancel; }

protected:
    // Esc asks for the stop too, instead of hiding the window while the run goes on.
    void reject() override;

private:
    void requestCancel();

    QLabel *m_label;
    QPushButton *m_cancel;
    bool m_cancelRequested = false;
};
