#pragma once

// The engine's constants and enums that scripts use by name. One routine
// walks the fixed list and hands each entry to an exporter: the runtime
// exporter writes them into the VM's constant table (scripts compiled
// afterwards resolve them at compile time), the file exporter writes them as
// a script source file for an external compiler.

#include <cstdint>

#include "filesystem/FileWriterContainer.h"
#include "script/ScriptObject.h"

class CFileSystem;

class IExporterImpl
{
public:
    virtual ~IExporterImpl() = default;
    virtual void ExportString(const char* name, const char* text) = 0;
    virtual void ExportFloat(const char* name, float value) = 0;
    virtual void ExportUInt(const char* name, uint32_t value) = 0;
    virtual void ExportInt(const char* name, int32_t value) = 0;
    virtual void ExportBool(const char* name, bool value) = 0;
    virtual void BeginEnum(const char* name) = 0;
    virtual void EndEnum() = 0;
    virtual void ExportEnumString(const char* name, const char* text) = 0;
    virtual void ExportEnumFloat(const char* name, float value) = 0;
    virtual void ExportEnumUInt(const char* name, uint32_t value) = 0;
    virtual void ExportEnumInt(const char* name, int32_t value) = 0;
    virtual void ExportEnumBool(const char* name, bool value) = 0;
};

// Writes each entry as script source through an open writer; closes the file
// when destroyed. Write results are not checked.
class CExporterImplFile : public IExporterImpl
{
public:
    explicit CExporterImplFile(FileWriterPtr writer) : m_writer(writer) {}
    ~CExporterImplFile() override;
    void ExportString(const char* name, const char* text) override;
    void ExportFloat(const char* name, float value) override;
    void ExportUInt(const char* name, uint32_t value) override;
    void ExportInt(const char* name, int32_t value) override;
    void ExportBool(const char* name, bool value) override;
    void BeginEnum(const char* name) override;
    void EndEnum() override;
    void ExportEnumString(const char* name, const char* text) override;
    void ExportEnumFloat(const char* name, float value) override;
    void ExportEnumUInt(const char* name, uint32_t value) override;
    void ExportEnumInt(const char* name, int32_t value) override;
    void ExportEnumBool(const char* name, bool value) override;

private:
    FileWriterPtr m_writer;
};

// Raw-sets each entry into a target table (the VM's constant table); an
// enum becomes a table of its own under its name.
class CExporterImplRuntime : public IExporterImpl
{
public:
    explicit CExporterImplRuntime(const CScriptObject& target) : m_target(target) {}
    void ExportString(const char* name, const char* text) override { Target().SetValue(name, text); }
    void ExportFloat(const char* name, float value) override { Target().SetValue(name, value); }
    void ExportUInt(const char* name, uint32_t value) override { Target().SetValue(name, int64_t(value)); }
    void ExportInt(const char* name, int32_t value) override { Target().SetValue(name, int64_t(value)); }
    void ExportBool(const char* name, bool value) override { Target().SetValue(name, value); }
    void BeginEnum(const char* name) override;
    void EndEnum() override { m_enum.Reset(); }
    void ExportEnumString(const char* name, const char* text) override { ExportString(name, text); }
    void ExportEnumFloat(const char* name, float value) override { ExportFloat(name, value); }
    void ExportEnumUInt(const char* name, uint32_t value) override { ExportUInt(name, value); }
    void ExportEnumInt(const char* name, int32_t value) override { ExportInt(name, value); }
    void ExportEnumBool(const char* name, bool value) override { ExportBool(name, value); }

private:
    CScriptObject& Target() { return m_enum.IsNull() ? m_target : m_enum; }
    CScriptObject m_target;
    CScriptObject m_enum;
};

// Hands the whole list, in order, to exporter.
void ExportScriptConstantList(IExporterImpl& exporter);

// Sets root["CONST_VERSION_RUNTIME"] = 2, then: in runtime mode exports into
// the VM's constant table (true); in file mode writes
// scriptsDir + "main/common/cppConst.nut" through fileSystem (false when it
// cannot be opened, nothing written).
bool ExportScriptConstants(bool fileMode, CFileSystem* fileSystem = nullptr, const char* scriptsDir = "");
