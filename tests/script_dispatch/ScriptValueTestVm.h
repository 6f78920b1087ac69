#pragma once

// A VM with the classes the binary script-value tests use, and helpers to
// evaluate expressions, write values and compare them.

#include <cstdint>
#include <string>
#include <vector>

#include "squirrel.h"

using Bytes = std::vector<uint8_t>;

// "0f 00 04 ..." -> bytes; text in single quotes adds its characters.
Bytes Hex(const std::string& text);
std::string ToHex(const Bytes& bytes);

class CScriptValueTestVm
{
public:
    CScriptValueTestVm();
    ~CScriptValueTestVm();
    CScriptValueTestVm(const CScriptValueTestVm&) = delete;
    CScriptValueTestVm& operator=(const CScriptValueTestVm&) = delete;

    HSQUIRRELVM vm() const { return m_vm; }

    // Runs statements with the root table as this; false on a compile or
    // runtime error.
    bool Run(const std::string& source);
    // Pushes the value of expression; false (nothing pushed) on error.
    bool Push(const std::string& expression);
    // Whether the value on top equals the value of expression, deeply
    // (instances by class and every data member). Pops nothing.
    bool TopEquals(const std::string& expression);
    // The value on top as the script expression gives, through a global.
    void StoreTop(const std::string& global);

    // Writes the value of expression (no magic) and returns the bytes;
    // result receives the writer's verdict.
    Bytes Write(const std::string& expression, bool* result = nullptr,
                std::vector<std::string>* warnings = nullptr);

private:
    HSQUIRRELVM m_vm;
};
