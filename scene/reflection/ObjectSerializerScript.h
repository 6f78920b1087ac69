#pragma once

// The script-table form of reflected objects: an object becomes a table
// with "className" and one slot per property, an array becomes a script
// array, an element or block a table; reading walks such a tree back. Seven
// value types have a script form ("Bool", "Int", "UInt", "Float", "String",
// "Vec2", "Vec3", the vectors as instances of the root class "Vector");
// every other type, and the raw operations, do nothing.
//
// Threads: only the thread that runs scripts, while the VM is open.

#include "core/DynArray.h"
#include "script/ScriptObject.h"
#include "scene/reflection/ObjectSerializer.h"

class CObjectSerializerScript : public IObjectSerializer
{
public:
    // table: the table written into, or read from (a handle is kept).
    explicit CObjectSerializerScript(const CScriptObject& table);
    ~CObjectSerializerScript() override = default;

    void BeginProperties(const TPropertyList&) override {}
    void EndProperties() override {}
    void WriteProperty(const void* object, const SPropertyDescription& property) override;
    void ReadProperty(CObject& object, const SPropertyDescription& property) override;
    void WriteString(const String& text) override;
    String ReadString() override;
    void WriteUInt(uint32_t) override {}
    void ReadUInt(uint32_t&) override {}
    void WriteInt(int32_t) override {}
    void ReadInt(int32_t&) override {}
    void WriteData(const void*, uint32_t) override {}
    void ReadData(void*, uint32_t) override {}
    void BeginArray(const String& name, uint32_t count) override;
    void EndArray() override { CloseTop(); }
    void BeginArrayElement(uint32_t index) override;
    void BeginBlock(const String& name) override;
    void EndBlock() override { CloseTop(); }
    uint32_t ReadBeginArray(const String& name) override;
    void ReadEndArray() override { PopTop(); }
    void ReadBeginArrayElement(uint32_t index) override;
    void ReadBeginBlock(const String& name) override;
    void ReadEndBlock() override { PopTop(); }

private:
    const CScriptObject& Top() const { return m_values.Back(); }
    // Stores the top value into its parent (appended to an array, or under
    // the innermost name in a table) and pops both.
    void CloseTop();
    void PopTop();

    TDynArray<CScriptObject> m_values;
};
