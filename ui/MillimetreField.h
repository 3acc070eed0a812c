#pragma once
// A whole number of millimetres on the editor's card: an edit field of three digits with an
// up/down control beside it. The buttons and the arrow keys in the field step from the
// field's number within the range; other typed characters pass the numeric key filter.
// Text typed into the field stays as typed.

#include <QWidget>

class QLineEdit;

// The up/down control bound to an edit field: it steps from the field's number within the
// range and writes the result into the field.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit *associate, int min, int max, QWidget *parent = nullptr);

    int Position() const { return m_position; }
    // Clamps value into the range and shows it in the field.
    void SetPosition(int value);
    void Step(int delta);

private:
    QLineEdit *m_associate;
    int m_min;
    int m_max;
    int m_position;
};

class MillimetreField : public QWidget
{
    Q_OBJECT
public:
    // editName, upDownName: the object names of the edit field and of its up/down control.
    MillimetreField(const QString &editName, const QString &upDownName, int min, int max, QWidget *parent = nullptr);

    QLineEdit *Edit() const { return m_edit; }
    QString Text() const;
    // Clamps value into the range and shows it in the field.
    void SetPosition(int value);

signals:
    // The field's text changed, by typing, a step or SetPosition.
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    UpDown *m_upDown;
};
