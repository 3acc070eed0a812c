#pragma once
// The editor's list of the template's elements: one row per element of the catalogue, every
// value held as text in its column, the check box for "visible" beside the name. The card
// of the selected row writes its fields back here; a field the user left as it was filled
// keeps the row's value exactly as it was loaded.

#include "store/TemplateStore.h"

#include <QTableWidget>
#include <array>

class ElementList : public QTableWidget
{
    Q_OBJECT
public:
    enum Column {
        ColName = 0,
        ColContents,
        ColX,
        ColY,
        ColL,
        ColFont,
        ColSize,
        ColFkuz,
        ColColour,
        ColHint,
        ColumnCount
    };

    // The card's fields as text, in the terms of the list's columns.
    struct CardValues
    {
        QString contents, x, y, l, fontName, fontSize, fkuz, colour;
    };

    // The rows hold the catalogue defaults.
    explicit ElementList(QWidget *parent = nullptr);

    // The rows as the list holds them (check box as visible).
    TemplateElements Rows() const;
    // The selected row, or -1.
    int SelectedRow() const;
    // Puts the elements into the rows without telling of a change.
    void SetRows(const TemplateElements &rows);

    // The card now shows values for row: only what changes from these is written back.
    void CardFilled(int row, const CardValues &values);
    // Writes what the card shows into row (the row the card was filled from or another one).
    void WriteBack(int row, const CardValues &now);

    // Marks the rows with warnings (empty: the catalogue's hint), one per text element.
    void ShowWarnings(const std::array<QString, TextElementCount> &warnings);

signals:
    // A row lost (selected false) or gained the selection; the row losing it is told first.
    void RowSelected(int row, bool selected);

protected:
    // Space ticks the row from any column.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyRow(int row, const TemplateElement &element);

    int m_filledRow = -1;   // the row the card was last filled from, with what it showed then
    CardValues m_filled;
};
