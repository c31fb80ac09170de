#pragma once

namespace db {

// Keeps unixODBC's installer library loaded for the life of the process.
// The driver manager loads it for every connection and unloads it at the
// disconnect, and each unload loses the configuration cache the library built
// (about 1.5 KB a connection). Loaded once and kept, the cache is built once
// and reused. Call before the first ODBC handle; harmless when the library is
// not there.
void pinOdbcInstaller();

} // namespace db
