#include "program/ScriptService.h"

#include "app/ErrorSystem.h"
#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptVM.h"

CScriptService::CScriptService(CFileSystem& fileSystem, CErrorSystem* errors)
    : m_scripts(&fileSystem, &m_variables), m_errors(errors)
{
    if (m_errors)
        m_errors->SetScriptCallStackHook(&WriteScriptCallStack);
}

CScriptService::~CScriptService()
{
    if (m_errors)
        m_errors->SetScriptCallStackHook(nullptr);
}

void CScriptService::Start(uint32_t) { m_scripts.Start(); }

void CScriptService::RunStartFile() { m_scripts.Init(); }

void CScriptService::CallWorld(const char* function)
{
    if (!m_scripts.IsStarted() || function == nullptr)
        return;
    CScriptThreadCheck inside;
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    if (world.IsNull())
        return;
    CScriptCall call;
    CScriptCall::Begin(world, call, function);
}

void CScriptService::WriteScriptCallStack(char* buffer, uint32_t size) { CScriptSystem::DumpCallStack(buffer, size); }
