#include "watchdog/CWatchDogInterface.h"

CWatchDogInterface::CWatchDogInterface(QObject *parent)
    : QObject(parent)
{
}

CWatchDogInterface::~CWatchDogInterface()
{
    wd_leave();
}

void CWatchDogInterface::init(const QString &name)
{
    m_name = name;
}

void CWatchDogInterface::wd_join() {}
void CWatchDogInterface::wd_leave() {}
