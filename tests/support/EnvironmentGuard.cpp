/*
 * Records each variable's prior state before changing it and restores the records newest first on
 * destruction, so a name changed twice ends with the state recorded first.
 */
#include "support/EnvironmentGuard.h"

#include <QtGlobal>

CEnvironmentGuard::~CEnvironmentGuard()
{
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->wasSet)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

void CEnvironmentGuard::remember(const char *name)
{
    // Presence is stored apart from the value, because qgetenv alone cannot tell an unset variable
    // from one set with no text.
    m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name), qgetenv(name)});
}

void CEnvironmentGuard::set(const char *name, const QByteArray &value)
{
    remember(name);
    qputenv(name, value);
}

void CEnvironmentGuard::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}
