#include "messages/CMessages.h"

CMessages &CMessages::instance()
{
    static CMessages messages;
    return messages;
}

void CMessages::loadMessageTypes() {}
