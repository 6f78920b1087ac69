#include "app/SystemInitThread.h"

#include "app/System.h"

void CSystemInitThread::Run()
{
    m_system.InitThreadRun();
}
