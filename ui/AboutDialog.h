#pragma once
// The about box component: four texts, shown in the about window by Execute.

#include <QObject>
#include <QString>
#include <memory>

class AboutBox;

class AboutDialog : public QObject
{
    Q_OBJECT
public:
    explicit AboutDialog(QObject *owner = nullptr);

    QString ProductName;
    QString Version;
    QString Copyright;
    QString Comments;

    // Builds the about window with the four texts, the caption "About <ProductName>", the
    // logged-on user, the computer name and the application's icon, and shows it modally.
    void Execute();

    // The window as Execute shows it, built but not shown.
    std::unique_ptr<AboutBox> CreateAboutWindow() const;

    // The login name of the current user and the computer's host name.
    static QString LoggedOnUserName();
    static QString LocalComputerName();
};
