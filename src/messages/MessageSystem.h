#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// The alert dispatcher: alerts for the operator GUI and the web server, and
// the answers that come back. One per process. Until it is built an alert is
// only logged.
class MessageSystem : public QObject
{
    Q_OBJECT

public:
    using AlertCallback = std::function<void(int answer)>;

    static MessageSystem &instance();

    // Returns the alert's id (computed when none is given).
    QString raiseAlert(int level, const QString &title, const QString &text,
                       const AlertCallback &callback = {}, const QString &id = QString());

public slots:
    // Sentences 32, 470 and 499 from the executive's hub.
    void socketMessage(const QByteArray &datagram);

private:
    MessageSystem() = default;
};
