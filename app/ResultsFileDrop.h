#pragma once
// A results file dragged onto a window: the window takes the drag when it carries a local
// file, and a drop hands the first such file on once the drag and drop handling has ended.

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

class ResultsFileDrop : public QObject
{
    Q_OBJECT
public:
    // window accepts drops from now on; dropped is called with the file.
    ResultsFileDrop(QWidget *window, std::function<void(const QString &file)> dropped);

    // The first local file among the dropped URLs; empty when there is none.
    static QString DroppedFile(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void(const QString &)> m_dropped;
};
