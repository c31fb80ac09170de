#include "pages/PageErrors.h"

#include <QHash>

namespace {

// The messages of the error codes the page service and its neighbours return.
const QHash<int, QString> &errorTexts()
{
    static const QHash<int, QString> texts = {
        {1, QStringLiteral("Request id token (SOCKET_DESCRIPTOR) not found.")},
        {2, QStringLiteral("Request id (SOCKET_DESCRIPTOR) value not found, value start delimiter (=) missing or misplaced.")},
        {3, QStringLiteral("Request id (SOCKET_DESCRIPTOR) value not found, too large number or delimiter (, or [) misplaced or missing.")},
        {4, QStringLiteral("Request id (SOCKET_DESCRIPTOR) value not set.")},
        {5, QStringLiteral("Request id (SOCKET_DESCRIPTOR) value not numerical.")},
        {6, QStringLiteral("Command token (COMMAND) not found.")},
        {7, QStringLiteral("Command value not found, value start delimiter(=) missing.")},
        {8, QStringLiteral("Command value not found, value delimiter (, or [) misplaced or missing.")},
        {9, QStringLiteral("Command value not set.")},
        {10, QStringLiteral("Command unknown.")},
        {11, QStringLiteral("Sounder type token (SOUNDER_TYPE) not found.")},
        {12, QStringLiteral("Sounder type value not found, value start delimiter(=) misplaced or missing.")},
        {13, QStringLiteral("Sounder type value not found, too large number or end delimiter (, or [) misplaced or missing.")},
        {14, QStringLiteral("Sounder type is not numerical.")},
        {15, QStringLiteral("Sounder serial number token (SOUNDER_SERIAL) not found.")},
        {16, QStringLiteral("Serial number value not found, value start delimiter(=) misplaced or missing.")},
        {17, QStringLiteral("Serial number value not found, too large number or end delimiter (, or [) misplaced or missing. ")},
        {18, QStringLiteral("Serial no is not numerical.")},
        {19, QStringLiteral("Page descriptor token (PAGE_DESCRIPTOR) not found.")},
        {20, QStringLiteral("Page descriptor value not found, value start delimiter(=) missing.")},
        {21, QStringLiteral("Page descriptor value not found, end delimiter (, or [) misplaced or missing.")},
        {22, QStringLiteral("Unknown.")},
        {23, QStringLiteral("Value token missing.")},
        {24, QStringLiteral("End delimiter (& or [) for token and value pair not found.")},
        {25, QStringLiteral("Token value not found")},
        {26, QStringLiteral("Command not provided or illegal command.")},
        {27, QStringLiteral("Page descriptor value missing. Necessary for NEWVAL, REQUEST, OK and CANCEL commands.")},
        {30, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in NEWVAL command.")},
        {31, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in REQUEST command.")},
        {32, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in OK command.")},
        {33, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in CANCEL command.")},
        {34, QStringLiteral("Illegal command processed")},
        {35, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in RESCAN command.")},
        {36, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in START command.")},
        {37, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in PING command.")},
        {38, QStringLiteral("Faulty PU status datagram, XJX_SYSTEM_INFO_TELE.")},
        {39, QStringLiteral("Ping status is faulty. The echo sounder is not pinging. \nTry to turn pinging off and on to correct the problem.")},
        {40, QStringLiteral("Ping status is faulty. The echo sounder is pinging. \nTry to turn pinging on and off to correct the problem.")},
        {50, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in signal reporting new survey defined.")},
        {51, QStringLiteral("Faulty echo sounder id (echo sounder type or serial number) in ping synch. command.")},
        {52, QStringLiteral("Illegal command decoded in ping synch. handling.")},
        {53, QStringLiteral("Error updating system for current active echo sounder during ping synch handling.")},
        {54, QStringLiteral("Error updating new active echo sounder from database during ping synch handling.")},
        {101, QStringLiteral("BIST handling error. Not a legal BIST no.")},
        {201, QStringLiteral("Not able to check remaining disc size. Unknown or missing raw data or grid location.")},
    };
    return texts;
}

} // namespace

QString pageErrorText(int code)
{
    return errorTexts().value(code, QStringLiteral("Unknown error"));
}
