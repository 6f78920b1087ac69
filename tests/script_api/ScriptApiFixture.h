#pragma once
// A script host whose VM registered the script API at start-up, with
// helpers that run script text and evaluate expressions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"

class ScriptApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        ASSERT_TRUE(m_system->Start());
    }
    void TearDown() override { m_system.reset(); }

    void Run(const std::string& text) { ASSERT_TRUE(m_system->RunString(text.c_str())) << text; }
    CScriptObject Eval(const std::string& expr)
    {
        const std::string text = "return (" + expr + ")";
        CScriptObject closure = m_system->CompileBuffer(text.c_str(), int64_t(text.size()), "eval");
        EXPECT_FALSE(closure.IsNull()) << expr;
        CScriptObject result;
        CScriptCall call;
        CScriptCall::BeginRootCall(closure, call).GetResult(result);
        return result;
    }
    // The error text a statement raises, "" when it raises none.
    std::string ErrorOf(const std::string& statement)
    {
        const CScriptObject error =
            Eval("(function() { try { " + statement + "; } catch (e) { return e } return \"\" })()");
        return error.ToStringConverted().GetText();
    }

    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};
