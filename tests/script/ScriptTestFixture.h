/*
 * Gives script tests a running VM and short helpers to run text, evaluate an expression and add
 * files. SetUp builds the file system before the script system that points to it, and TearDown
 * goes the other way before deleting the folder. A derived fixture must therefore call SetUp first
 * and TearDown last.
 */
#pragma once

// A started script system over an in-memory-capable file system rooted in a
// fresh temporary folder, with a console stand-in.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "filesystem/FileSystem.h"
#include "script/ScriptSystem.h"
#include "script/ScriptCall.h"
#include "script/ScriptVM.h"

// Variables are plain map entries that a test fills in. Unknown names are refused, and a failed
// GetText leaves the caller's value as it was.
class CFakeVariables : public IScriptVariables
{
public:
    std::map<std::string, std::string> values;
    std::map<std::string, int> callbacks;

    bool GetText(const char* name, String& value) override
    {
        auto it = values.find(name);
        if (it == values.end())
            return false;
        value = String(it->second.c_str());
        return true;
    }
    bool AddChangeCallback(const char* name) override
    {
        if (!values.count(name))
            return false;
        callbacks[name] = 1;  // a variable keeps each callback once
        return true;
    }
};

class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_folder = std::filesystem::temp_directory_path() / ("corv_script_" + std::to_string(rd()));
        std::filesystem::create_directories(m_folder);
        m_fs = std::make_unique<CFileSystem>(String(m_folder.string().c_str()));
        m_system = std::make_unique<CScriptSystem>(m_fs.get(), &m_vars);
        ASSERT_TRUE(m_system->Start());
        // Read after Start, and valid until the system is reset in TearDown.
        vm = SqPlus::CurrentVM;
    }
    void TearDown() override
    {
        m_system.reset();
        m_fs.reset();
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing.
        std::filesystem::remove_all(m_folder, ec);
    }

    // Compiles and runs text; fails the test on a compile or runtime error.
    void Run(const char* text)
    {
        // A failed assertion returns from Run alone; the calling test goes on.
        ASSERT_TRUE(m_system->RunString(text)) << text;
    }
    // Evaluates "return (expr)" and gives the value.
    CScriptObject Eval(const std::string& expr)
    {
        // The 10 covers the nine characters added around the expression and the terminating zero.
        CScriptObject closure = m_system->CompileBuffer(("return (" + expr + ")").c_str(),
                                                        int64_t(expr.size() + 10), "eval");
        EXPECT_FALSE(closure.IsNull()) << expr;
        CScriptObject result;
        CScriptCall call;
        CScriptCall::BeginRootCall(closure, call).GetResult(result);
        return result;
    }
    void AddFile(const char* name, const std::string& bytes)
    {
        m_fs->CreateVirtualFile(String(name), bytes.data(), uint32_t(bytes.size()));
    }

    std::filesystem::path m_folder;
    CFakeVariables m_vars;
    std::unique_ptr<CFileSystem> m_fs;
    std::unique_ptr<CScriptSystem> m_system;
    HSQUIRRELVM vm = nullptr;
};
