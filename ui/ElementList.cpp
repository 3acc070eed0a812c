/*
 * Holds the template's elements as text in a table of fixed size, one row per catalogue entry, and
 * passes them in and out as a whole with SetRows and Rows. The constructor puts an item into every
 * cell, and the other methods rely on that when they use item() unchecked. For edits of one row,
 * CardFilled records what a card shows and WriteBack later compares the card's present values with
 * that record, so that untouched fields keep the row's own text. Methods that fill cells block the
 * table's own signals; toggling a check box with the space key does not.
 */
#include "ui/ElementList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

ElementList::ElementList(QWidget *parent) : QTableWidget(ElementCount, ColumnCount, parent)
{
    setObjectName(QStringLiteral("LVElements"));
    setHorizontalHeaderLabels({QStringLiteral("Sichtbar"), QStringLiteral("Inhalt"), QStringLiteral("X"),
                               QStringLiteral("Y"), QStringLiteral("L"), QStringLiteral("Font"),
                               QStringLiteral("Größe"), QStringLiteral("FKUZ"), QStringLiteral("FarbCode"),
                               QStringLiteral("Hinweise")});
    // One width per column in the order of the Column enum; the name column's 50 is only a lower
    // limit for the computed width below.
    const int widths[ColumnCount] = {50, 70, 35, 35, 35, 50, 45, 40, 60, 75};
    for (int c = 0; c < ColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    // The element names next to their check boxes are read in full.
    int nameWidth = 0;
    for (const TemplateElement &e : ElementCatalogue())
        nameWidth = qMax(nameWidth, fontMetrics().horizontalAdvance(e.element));
    // Room for the check box and the warning mark of the overflow check.
    setColumnWidth(ColName, qMax(widths[ColName], nameWidth + 54));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(18);
    setShowGrid(true);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);   // Tab leaves the list for the card
    setTextElideMode(Qt::ElideRight);
    // The selection stays visible while the list does not have the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    {
        // Without the blocker each setItem and text change would emit the table's cell and item
        // change signals.
        const QSignalBlocker blocker(this);
        const TemplateElements &catalogue = ElementCatalogue();
        for (int r = 0; r < ElementCount; ++r) {
            auto *name = new QTableWidgetItem(catalogue[r].element);
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            setItem(r, ColName, name);
            for (int c = ColContents; c < ColumnCount; ++c) {
                auto *cell = new QTableWidgetItem;
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                setItem(r, c, cell);
            }
            item(r, ColHint)->setText(catalogue[r].hint);
            item(r, ColHint)->setToolTip(catalogue[r].hint);
            applyRow(r, catalogue[r]);
        }
    }

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // Whole rows are selected, so each list holds ten indexes per row; testing for the
                // name column gives one signal per row.
                for (const QModelIndex &index : deselected.indexes())
                    if (index.column() == ColName)
                        emit RowSelected(index.row(), false);
                for (const QModelIndex &index : selected.indexes())
                    if (index.column() == ColName)
                        emit RowSelected(index.row(), true);
            });
}

TemplateElements ElementList::Rows() const
{
    TemplateElements rows;
    for (int r = 0; r < ElementCount; ++r) {
        TemplateElement &e = rows[r];
        e.element = item(r, ColName)->text();
        e.visible = item(r, ColName)->checkState() == Qt::Checked;
        e.contents = item(r, ColContents)->text();
        e.x = item(r, ColX)->text();
        e.y = item(r, ColY)->text();
        e.l = item(r, ColL)->text();
        e.fontName = item(r, ColFont)->text();
        e.fontSize = item(r, ColSize)->text();
        e.fkuz = item(r, ColFkuz)->text();
        e.colour = item(r, ColColour)->text();
        e.hint = ElementCatalogue()[r].hint;   // the list may show a warning in its place
    }
    return rows;
}

int ElementList::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Rows are matched by position; the element names and hints in rows are ignored. The values
// recorded by CardFilled stay too, so a card that shows one of the rows must be filled and
// recorded again.
void ElementList::SetRows(const TemplateElements &rows)
{
    {
        const QSignalBlocker blocker(this);
        for (int r = 0; r < ElementCount; ++r)
            applyRow(r, rows[r]);
    }
    viewport()->update();
}

void ElementList::applyRow(int row, const TemplateElement &e)
{
    item(row, ColName)->setCheckState(e.visible ? Qt::Checked : Qt::Unchecked);
    item(row, ColContents)->setText(e.contents);
    item(row, ColX)->setText(e.x);
    item(row, ColY)->setText(e.y);
    item(row, ColL)->setText(e.l);
    item(row, ColFont)->setText(e.fontName);
    item(row, ColSize)->setText(e.fontSize);
    item(row, ColFkuz)->setText(e.fkuz);
    item(row, ColColour)->setText(e.colour);
}

void ElementList::CardFilled(int row, const CardValues &values)
{
    m_filledRow = row;
    m_filled = values;
}

void ElementList::WriteBack(int row, const CardValues &now)
{
    const QSignalBlocker blocker(this);
    // For a row other than the recorded one there is nothing to compare with, so every field is
    // written and the record is left alone. The row must exist: -1 from SelectedRow has no items.
    const bool sameRow = row == m_filledRow;
    // Once written, the row holds what the card shows: a later change, also one back to what
    // the card showed at first, is written again.
    auto put = [&](int column, const QString &value, QString &filled) {
        // Suppose the row holds 010 and the card shows 10. Left alone, 010 stays; changed to 12,
        // both the row and the record become 12, so going back to 10 writes 10.
        if (sameRow && value == filled)
            return;
        item(row, column)->setText(value);
        if (sameRow)
            filled = value;
    };
    put(ColContents, now.contents, m_filled.contents);
    put(ColX, now.x, m_filled.x);
    put(ColY, now.y, m_filled.y);
    put(ColL, now.l, m_filled.l);
    put(ColFont, now.fontName, m_filled.fontName);
    put(ColSize, now.fontSize, m_filled.fontSize);
    put(ColFkuz, now.fkuz, m_filled.fkuz);
    put(ColColour, now.colour, m_filled.colour);
    viewport()->update();
}

void ElementList::ShowWarnings(const std::array<QString, TextElementCount> &warnings)
{
    const QSignalBlocker blocker(this);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int r = 0; r < ElementCount; ++r) {
        QTableWidgetItem *hint = item(r, ColHint);
        QTableWidgetItem *name = item(r, ColName);
        const QString catalogueHint = ElementCatalogue()[r].hint;
        // Warnings belong to the first TextElementCount rows by position; later rows count as
        // having none. An empty text also takes away a mark from an earlier call.
        const QString text = r < TextElementCount ? warnings[size_t(r)] : QString();
        if (text.isEmpty()) {
            name->setIcon(QIcon());
            name->setToolTip(QString());
            hint->setText(catalogueHint);
            hint->setToolTip(catalogueHint);
        } else {
            name->setIcon(warning);
            name->setToolTip(text);
            // The replacement works on a copy, since the tooltip needs the line breaks: a text of
            // two lines a and b reads "a; b" in the cell and keeps its two lines in the tooltip.
            hint->setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("; ")));
            hint->setToolTip(text + QLatin1Char('\n') + catalogueHint);
        }
    }
}

void ElementList::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    // The event must not go on to the base class, which toggles the check box itself on Space in
    // the name column and would undo the change. With a modifier held, or without a current row,
    // the base class gets the key.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && row >= 0) {
        QTableWidgetItem *name = item(row, ColName);
        name->setCheckState(name->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    QTableWidget::keyPressEvent(event);
}
