#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CSkyvaneConnector;

// The remote-operations facade. The suite's closed library is not available
// on this platform, so this facade stands in for it: it exists, reports remote
// operation as unavailable and has no file collector until one is installed.
// Every caller degrades when the collector is missing.
class CHYXProxy : public QObject
{
    Q_OBJECT

public:
    // The process-wide facade, or null when the library offers none. The
    // argument is the library's selector; the suite always passes 0.
    static CHYXProxy *instance(int selector);

    // True when remote operation is available.
    static bool isEnabled();

    // The one remote file collector of the process, or an empty pointer.
    std::shared_ptr<CSkyvaneConnector> getSkyvaneConnectorInstance() const;
    // Installs the collector (or removes it with an empty pointer); the
    // facade hands it out from then on.
    void setSkyvaneConnector(std::shared_ptr<CSkyvaneConnector> connector) { m_connector = std::move(connector); }

signals:
    // A status report of the edge connection, delivered on the GUI thread.
    void edgeConnectorStatus(const QString &status, int value);

private:
    explicit CHYXProxy(QObject *parent = nullptr);

    std::shared_ptr<CSkyvaneConnector> m_connector;
};
