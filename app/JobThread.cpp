/*
 * Lends its thread to the manager's WorkerLoop, which returns after a stop request.
 */
#include "app/JobThread.h"

#include "app/JobManager.h"

CJobThread::CJobThread(CJobManager& manager)
    : m_manager(manager)
{
}

void CJobThread::Run()
{
    m_manager.WorkerLoop(*this);
}
