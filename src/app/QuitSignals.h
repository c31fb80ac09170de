#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so that a
// service stop ends the program the way the tray's "Exit" does.
class CQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit CQuitSignals(QObject *parent = nullptr);
    ~CQuitSignals() override;

signals:
    void quitRequested();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
