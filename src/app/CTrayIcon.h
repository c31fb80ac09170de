#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

// The executive's tray icon and its menu (show/hide, "&Help", "&Exit"), and
// the show/hide logic of the debug window it controls. The menu's "&Help" and
// "&Exit" are handed to the owner through the actions.
class CTrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit CTrayIcon(QWidget *window, QObject *parent = nullptr);

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }
    QAction *showHideAction() const { return m_showHide; }
    QAction *helpAction() const { return m_help; }
    QAction *exitAction() const { return m_exit; }
    // The resource name of the show/hide action's icon: what a click does next.
    const QString &showHideIconName() const { return m_showHideIconName; }

    // Makes the icon visible where a display can show one. Without a tray yet
    // the icon waits for one (a panel started after the program).
    void show();
    // True when the operator can reach the window through the icon.
    bool isReachable() const;

    // Hides a visible window, shows (and restores) a hidden one, and makes
    // the show/hide action tell what the next click will do.
    void showHideWindow();
    // Makes the show/hide action match the window after it was shown or
    // hidden another way (start-up with tracing, closing by its frame).
    void refresh();
    // A double click shows or hides the window; other activations do nothing.
    void activated(QSystemTrayIcon::ActivationReason reason);
    // The operator clicked a balloon message: the window comes up.
    void messageClicked();

private:
    void setShowHide(const QString &iconName, const QString &text);

    QWidget *m_window;
    QMenu *m_menu;
    QAction *m_showHide;
    QAction *m_help;
    QAction *m_exit;
    QSystemTrayIcon *m_icon;
    QString m_showHideIconName;
};

// The text of the help box, with the program's version.
QString helpText();
