#include "remote/CHYXProxy.h"

#include "remote/CSkyvaneConnector.h"

CHYXProxy::CHYXProxy(QObject *parent)
    : QObject(parent)
{
}

CHYXProxy *CHYXProxy::instance(int selector)
{
    if (selector != 0)
        return nullptr;
    // Lives until the process ends, as the library's facade does.
    static CHYXProxy *const facade = new CHYXProxy;
    return facade;
}

bool CHYXProxy::isEnabled()
{
    return false;
}

std::shared_ptr<CSkyvaneConnector> CHYXProxy::getSkyvaneConnectorInstance() const
{
    return m_connector;
}
