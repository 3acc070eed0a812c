#pragma once
// The about window: product name, version text, copyright line, comments, the logged-on
// user and the computer name, with one "OK" button.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Comments = nullptr;
    QLabel *UserName = nullptr;
    QLabel *ComputerName = nullptr;
    QPushButton *Button1 = nullptr;

    void Button1Click();

    static constexpr int ClientWidth = 373;
    static constexpr int ClientHeight = 234;
};
