#include "pages/CHyxWebInterface.h"

CHyxWebInterface::CHyxWebInterface(QObject *parent)
    : QObject(parent)
{
}

void CHyxWebInterface::refreshActiveSounder() {}
