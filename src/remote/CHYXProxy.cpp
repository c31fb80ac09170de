/*
 * Holds a process-wide facade that decides once, on first use, whether remote operation is on: a
 * registry flag first, then the endpoint in the edge settings file. When both allow it, it builds
 * an edge connector with its outbox and the CSkyvaneConnector that wraps it, relaying status
 * outward. Each raised network error starts a single-shot retry timer whose delay doubles up to a
 * cap; a delivered upload resets the delay. Injected or disabled connectors also count as decided.
 */
#include "remote/CHYXProxy.h"

#include "remote/CEdgeConnector.h"
#include "remote/CSkyvaneConnector.h"
#include "platform/DataFolders.h"

#include <QDebug>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

// The registry flag that turns remote operation on; absent means off.
bool vesselRemoteSetting()
{
    QSettings registry(QStringLiteral("Orvalen Marine AS"), QStringLiteral("O-HYX MainApp"));
    return registry.value(QStringLiteral("Application/VesselRemote"), false).toBool();
}

} // namespace

CHYXProxy::CHYXProxy()
    : CHYXProxy(tagSources{})
{
}

CHYXProxy::CHYXProxy(tagSources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_retryTimer(new QTimer(this))
{
    // Each source left empty gets its production default, so tests can inject a settings path,
    // flag or outbox location.
    if (m_sources.appSettingsPath.isEmpty())
        m_sources.appSettingsPath = remote::edgeSettingsPath();
    if (!m_sources.vesselRemote)
        m_sources.vesselRemote = vesselRemoteSetting;
    if (m_sources.outboxPath.isEmpty())
        m_sources.outboxPath = platform::suiteDataFolder() + QStringLiteral("edge-outbox.db");
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &CHYXProxy::retryNow);
}

CHYXProxy::~CHYXProxy() = default;

CHYXProxy *CHYXProxy::instance(int selector)
{
    // Only selector 0 has a facade; any other value yields null.
    if (selector != 0)
        return nullptr;
    // Lives until the process ends, as the library's facade does.
    static CHYXProxy *const facade = new CHYXProxy;
    return facade;
}

bool CHYXProxy::isEnabled()
{
    return instance(0)->m_connector != nullptr;
}

std::shared_ptr<CSkyvaneConnector> CHYXProxy::getSkyvaneConnectorInstance() const
{
    // Decided lazily and never again, even when the decision left the connector null.
    if (!m_decided)
        decide();
    return m_connector;
}

void CHYXProxy::setSkyvaneConnector(std::shared_ptr<CSkyvaneConnector> connector)
{
    // Marking the decision made stops decide() from replacing the injected connector; dropping
    // m_edge leaves retries and outbox limits with nothing to act on.
    m_decided = true;
    m_connector = std::move(connector);
    m_edge.reset();
}

void CHYXProxy::disableRemoteOperation()
{
    m_decided = true;
    m_retryTimer->stop();
    m_connector.reset();
    m_edge.reset();
}

void CHYXProxy::setOutboxLimitBytes(qint64 bytes)
{
    m_outboxLimitBytes = bytes;
    if (m_edge && m_edge->outbox())
        m_edge->outbox()->setLimitBytes(bytes);
}

void CHYXProxy::setRetryDelays(int firstMs, int maxMs)
{
    // Example: firstMs 0 and maxMs 500 give delays starting at 1 ms and capped at 500; the current
    // delay restarts at the first.
    m_firstRetryMs = std::max(1, firstMs);
    m_maxRetryMs = std::max(m_firstRetryMs, maxMs);
    m_retryDelayMs = m_firstRetryMs;
}

// Const because the callers hold the facade as the library hands it out;
// the decision is made once, on the first question.
void CHYXProxy::decide() const
{
    auto *self = const_cast<CHYXProxy *>(this);
    self->m_decided = true;
    if (!m_sources.vesselRemote())
        return; // the usual case: nothing to say
    QString reason;
    const std::optional<remote::tagEdgeEndpoint> endpoint = remote::readEdgeEndpoint(m_sources.appSettingsPath, &reason);
    if (!endpoint) {
        qWarning().noquote() << "Remote operation is off: the edge connector settings " + m_sources.appSettingsPath
                                    + " name no service: " + reason;
        return;
    }
    self->createConnector(*endpoint);
}

void CHYXProxy::createConnector(const remote::tagEdgeEndpoint &endpoint)
{
    m_edge = std::make_shared<CEdgeConnector>();
    m_edge->setHost(endpoint.host);
    m_edge->setHostPort(endpoint.port);
    m_edge->setEdgePath(endpoint.path);
    m_edge->outbox()->setLimitBytes(m_outboxLimitBytes);
    m_edge->openOutbox(m_sources.outboxPath);
    m_connector = std::make_shared<CSkyvaneConnector>(m_edge, m_sources.guiIniPath);
    connect(m_connector.get(), &CSkyvaneConnector::relayedEdgeConnectorStatus, this, &CHYXProxy::edgeConnectorStatus);
    connect(m_edge.get(), &CEdgeConnector::edgeErrorRaised, this, &CHYXProxy::scheduleRetry);
    // A delivered upload shows the service answering again, so the backoff restarts from the first
    // delay.
    connect(m_edge.get(), &CEdgeConnector::edgeUploadDone, this, [this](const QString &, bool delivered) {
        if (delivered)
            m_retryDelayMs = m_firstRetryMs;
    });
    qInfo().noquote() << QStringLiteral("Remote operation is on: uploads go to HTTP://%1:%2/%3")
                             .arg(endpoint.host)
                             .arg(endpoint.port)
                             .arg(endpoint.path);
}

void CHYXProxy::scheduleRetry()
{
    // A pending retry absorbs further errors. Example with first 1000 and max 8000: successive
    // retries wait 1000, 2000, 4000, 8000, then 8000 ms.
    if (m_retryTimer->isActive())
        return;
    m_retryTimer->start(m_retryDelayMs);
    m_retryDelayMs = std::min(m_retryDelayMs * 2, m_maxRetryMs);
}

void CHYXProxy::retryNow()
{
    // Clearing has-error lets the connector resume its held outbox; with no edge connector the
    // timeout does nothing.
    if (m_edge)
        m_edge->resetHasError();
}
