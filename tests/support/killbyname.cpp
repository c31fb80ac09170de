// Ends every process named as this program itself, through the platform layer,
// and prints how many it ended: shows that the caller is never among them.
//   corvane_killbyname
#include "platform/ProcessTable.h"

#include <QFileInfo>

#include <cstdio>

int main()
{
    const QString self = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).fileName();
    std::printf("%d\n", platform::killProcessesByName(self));
    return 0;
}
