#include "app/SystemInitThread.h"

#include "app/System.h"

void CSystemInitThread::Run()
{
    // The world and its physics are built here: the thread routes its kit
    // memory while it runs.
    IPhysicsService& physics = m_system.GetPhysicsService();
    physics.InstallThreadRouter("Init");
    m_system.InitThreadRun();
    physics.RemoveThreadRouter();
}
