#pragma once

#include <QString>

namespace platform {

// Paths inherited from the suite are built with backslashes; every one of them
// passes through here before it is compared with, or handed to, a Linux path.
QString toSlashes(const QString &path);

} // namespace platform
