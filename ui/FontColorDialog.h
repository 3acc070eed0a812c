#pragma once
// The editor's font dialog: face, size, style and text colour in one dialog.

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// What the dialog starts from and what it returns.
struct FontChoice
{
    QString name;
    int size = 14;   // points
    QColor colour = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

class FontColorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FontColorDialog(QWidget *parent = nullptr);

    void setChoice(const FontChoice &choice);
    FontChoice choice() const;

    // Shows the dialog modally; on confirmation choice holds the result.
    static bool Execute(QWidget *parent, FontChoice &choice);

    // The face is editable: a stored name stays as it is, also where the face is only
    // present through a substitute (Arial shown with Liberation Sans).
    QFontComboBox *CBFace = nullptr;
    QSpinBox *EdSize = nullptr;
    QCheckBox *CBBold = nullptr;
    QCheckBox *CBItalic = nullptr;
    QCheckBox *CBUnderline = nullptr;
    QCheckBox *CBStrikeOut = nullptr;
    QPushButton *ColorButton = nullptr;
    QLabel *LbSample = nullptr;

private:
    void pickColour();
    void updateSample();

    QColor m_colour = Qt::black;
};
