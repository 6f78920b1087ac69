#pragma once

// The UI kit with a started script system on the kit's data folder: the
// developer windows call scripts, and tests define the scripts' side.

#include "support/ui/UITestKit.h"

#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "support/NoScriptVariables.h"

#include <memory>
#include <string>

class EditorTest : public UITest
{
protected:
    EditorTest()
    {
        scripts = std::make_unique<CScriptSystem>(dataFiles.get(), &variables);
        started = scripts->Start();
    }
    ~EditorTest() override { scripts.reset(); }

    void Run(const std::string& text) { ASSERT_TRUE(scripts->RunString(text.c_str())) << text; }
    CScriptObject Eval(const std::string& expr)
    {
        const std::string text = "return (" + expr + ")";
        CScriptObject closure = scripts->CompileBuffer(text.c_str(), int64_t(text.size()), "eval");
        CScriptObject result;
        CScriptCall call;
        CScriptCall::BeginRootCall(closure, call).GetResult(result);
        return result;
    }
    std::string EvalText(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }

    CNoScriptVariables variables;
    std::unique_ptr<CScriptSystem> scripts;
    bool started = false;
};
