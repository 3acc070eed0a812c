#pragma once
// The about window: product name, version text, copyright line, comments, the logged-on
// user and the computer name, with one "OK" button.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    QFrame *InfoFrame = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Comments = nullptr;
    QLabel *UserName = nullptr;
    QLabel *ComputerName = nullptr;
    QPushButton *OkButton = nullptr;

    void OkButtonClick();

    static constexpr int ClientWidth = 373;
    static constexpr int ClientHeight = 234;
};
