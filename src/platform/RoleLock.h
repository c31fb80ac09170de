#pragma once

#include <QString>

// The process-wide locks by which suite processes learn whether another one
// already runs. Each role is a lock file named by its GUID in the locks folder;
// every process that creates a role holds it (shared) for as long as the object
// lives, and it is "already existing" when some other live holder has it.
// Nothing ever waits for a role: only its existence is used.
enum class ERole
{
    Instance,   // another executive runs
    Ccu,        // the sounder communication process runs
    WebServer,  // the parameter web server runs
    Executive,  // held for the suite's other processes to see; not consulted here
    Suite       // held for the suite's other processes to see; not consulted here
};

class CRoleLock
{
public:
    // Creates the role in platform::locksFolder().
    explicit CRoleLock(ERole role);
    // Creates the role in the given folder (made when missing).
    CRoleLock(ERole role, const QString &locksFolder);
    ~CRoleLock();

    CRoleLock(const CRoleLock &) = delete;
    CRoleLock &operator=(const CRoleLock &) = delete;

    ERole role() const { return m_role; }
    // True when another live holder had the role when this object was made.
    bool alreadyExisted() const { return m_alreadyExisted; }
    // False when the lock file could not be opened or locked; the failure was
    // logged and the role counts as not existing, so start-up goes on.
    bool isHeld() const { return m_fd >= 0; }

    // The fixed GUID text of a role, e.g. "{...}"; also the lock file's name.
    static QString guidOf(ERole role);
    // The name of the file that serialises the "already exists" test.
    static QString guardFileName();

private:
    void create(const QString &locksFolder);

    ERole m_role;
    int m_fd = -1;
    bool m_alreadyExisted = false;
};
