/*
 * Builds the tray icon with a menu of show/hide, help and exit actions. The show/hide action's
 * icon and text always name what its next trigger will do. showHideWindow and refresh both set
 * them through setShowHide, which also records the icon name that showHideIconName reports. Only
 * show/hide, the tray's activation and its message clicks are connected here; help and exit are
 * left to the owner.
 */
#include "app/CTrayIcon.h"

#include "platform/DisplayPlatform.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QWidget>

// The resources of a static library are registered by hand, once.
static void registerTrayResources()
{
    // As a function-local static, the registration runs on the first call only.
    static const bool registered = [] {
        Q_INIT_RESOURCE(corvane_app);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const QString ShowIcon = QStringLiteral(":/images/arrow-up-3.png");
const QString HideIcon = QStringLiteral(":/images/arrow-down-3.png");
const QString ShowText = QStringLiteral("Show Debug Window");
const QString HideText = QStringLiteral("Hide Debug Window");

// The version as the suite's resource files write it.
constexpr const char *ResourceVersion = "5,3,1,447";

} // namespace

CTrayIcon::CTrayIcon(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_menu(new QMenu(window))
    , m_showHide(new QAction(QIcon(ShowIcon), ShowText, this))
    , m_help(new QAction(QIcon(QStringLiteral(":/images/help-3.png")), tr("&Help"), this))
    , m_exit(new QAction(QIcon(QStringLiteral(":/images/dialog-cancel-7.png")), tr("&Exit"), this))
    , m_icon(new QSystemTrayIcon(this))
    , m_showHideIconName(ShowIcon)
{
    registerTrayResources();
    connect(m_showHide, &QAction::triggered, this, &CTrayIcon::showHideWindow);

    m_menu->addAction(m_showHide);
    m_menu->addAction(m_help);
    m_menu->addSeparator();
    m_menu->addAction(m_exit);

    m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(tr("O-HYX Corvane"));
    connect(m_icon, &QSystemTrayIcon::activated, this, &CTrayIcon::activated);
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &CTrayIcon::messageClicked);
    m_icon->setIcon(QIcon(QStringLiteral(":/images/network_utility.png")));
}

void CTrayIcon::show()
{
    // Offscreen there is nothing to show it on, and Qt would only warn.
    if (!platform::isHeadless())
        m_icon->show();
}

bool CTrayIcon::isReachable() const
{
    // A shown icon is of no use without a tray to hold it.
    return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::showHideWindow()
{
    if (m_window->isVisible()) {
        m_window->hide();
        setShowHide(ShowIcon, ShowText);
        return;
    }
    m_window->show();
    setShowHide(HideIcon, HideText);
    // show() alone leaves a minimized window minimized, and showNormal() restores it.
    if (m_window->isMinimized())
        m_window->showNormal();
}

void CTrayIcon::refresh()
{
    if (m_window->isVisible())
        setShowHide(HideIcon, HideText);
    else
        setShowHide(ShowIcon, ShowText);
}

void CTrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        showHideWindow();
}

void CTrayIcon::messageClicked()
{
    m_window->show();
}

void CTrayIcon::setShowHide(const QString &iconName, const QString &text)
{
    m_showHideIconName = iconName;
    m_showHide->setIcon(QIcon(iconName));
    m_showHide->setText(text);
}

QString helpText()
{
    const QString version = QString::fromLatin1(ResourceVersion).replace(QLatin1Char(','), QLatin1Char('.'));
    return QStringLiteral("Orvalen Marine CorvaneGUI ver. %1\nStart program to enable communication with the "
                          "Echosounder(s) and OHYXMain GUI")
        .arg(version);
}
