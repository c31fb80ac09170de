#include "db/OdbcInstallerPin.h"

#include <dlfcn.h>

#include <mutex>

namespace db {

void pinOdbcInstaller()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The handle is never closed; RTLD_NODELETE keeps the library even if
        // someone else's dlclose drops the last reference.
        ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    });
}

} // namespace db
