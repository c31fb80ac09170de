#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Sets or unsets environment variables for one test and puts every one back
// as it was, so cases run in one process do not leak into each other.
class CEnvironmentGuard
{
public:
    CEnvironmentGuard() = default;
    ~CEnvironmentGuard();

    CEnvironmentGuard(const CEnvironmentGuard &) = delete;
    CEnvironmentGuard &operator=(const CEnvironmentGuard &) = delete;

    void set(const char *name, const QByteArray &value);
    void unset(const char *name);

private:
    void remember(const char *name);

    struct Saved
    {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};
