#pragma once

// CScriptObject: the engine's handle to one script value, laid out exactly as
// the VM's HSQOBJECT. A handle whose value is a reference-counted VM object
// holds one reference on it: copies add one, destruction and assignment drop
// one. Every operation works on SqPlus::CurrentVM and leaves the VM stack as
// it found it (PushMember and PushPair excepted, which say so).
//
// Reading members never fails loudly: a missing key or a value of the wrong
// kind gives the reader's default. Lookups go through sq_get (delegates and
// metamethods apply) unless the name says Raw. Writes are raw sets: on a table
// or class the slot is made when missing; on an instance or array only
// existing members and in-range indexes change; a failed write changes
// nothing.
//
// Handles are used on the thread that runs scripts; copying or destroying one
// changes VM reference counts without a lock. All handles must be gone before
// the VM closes.

#include <cstdint>

#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "squirrel.h"

class CScriptObject;

// A member key: a name (interned on use), a key handle (usually a script
// symbol, no string is made) or an integer index.
class CScriptKey
{
public:
    enum class EForm { Name, Handle, Index };
    CScriptKey(const char* name) : m_form(EForm::Name), m_name(name) {}
    CScriptKey(const String& name) : m_form(EForm::Name), m_name(name.GetText()) {}
    CScriptKey(const CScriptObject& handle);
    CScriptKey(int index) : m_form(EForm::Index), m_index(index) {}
    CScriptKey(int64_t index) : m_form(EForm::Index), m_index(index) {}

    EForm GetForm() const { return m_form; }
    // Pushes the key onto the VM stack.
    void Push(HSQUIRRELVM vm) const;

private:
    EForm m_form;
    const char* m_name = nullptr;
    const HSQOBJECT* m_handle = nullptr;
    int64_t m_index = 0;
};

class CScriptObject
{
public:
    // Kind codes of GetKind.
    enum EKind { KIND_NULL = 0, KIND_INTEGER, KIND_FLOAT, KIND_BOOL, KIND_STRING, KIND_ARRAY, KIND_TABLE,
                 KIND_INSTANCE, KIND_OTHER };

    CScriptObject() { sq_resetobject(&m_object); }
    explicit CScriptObject(bool value);
    explicit CScriptObject(int value);
    explicit CScriptObject(int64_t value);
    explicit CScriptObject(float value);
    // Adopts obj and adds one reference.
    explicit CScriptObject(const HSQOBJECT& obj);
    CScriptObject(const CScriptObject& other);
    CScriptObject(CScriptObject&& other) noexcept;
    ~CScriptObject();

    CScriptObject& operator=(const CScriptObject& other);
    CScriptObject& operator=(CScriptObject&& other) noexcept;
    CScriptObject& operator=(bool value);
    CScriptObject& operator=(int value);
    CScriptObject& operator=(unsigned value);
    CScriptObject& operator=(int64_t value);
    CScriptObject& operator=(float value);

    void Reset();
    // Becomes null without dropping the reference; the caller now owns it.
    HSQOBJECT Detach();
    void CopyTo(CScriptObject& out) const { out = *this; }
    // Takes the value at a VM stack index (with a reference); the stack is
    // unchanged.
    void FromStack(int64_t index);
    // Same for a handle known to be null (no release of the old value).
    void AttachToStackObject(int64_t index);
    // Pushes the value onto the VM stack (caller pops).
    void Push() const;

    const HSQOBJECT& GetObject() const { return m_object; }

    bool IsNull() const { return m_object._type == OT_NULL; }
    bool IsString() const { return m_object._type == OT_STRING; }
    bool IsArray() const { return m_object._type == OT_ARRAY; }
    bool IsTable() const { return m_object._type == OT_TABLE; }
    bool IsInstance() const { return m_object._type == OT_INSTANCE; }
    bool IsClass() const { return m_object._type == OT_CLASS; }
    EKind GetKind() const;
    SQObjectType GetRawType() const { return m_object._type; }
    // Length of a string, elements of an array, slots of a table; else 0.
    int64_t GetSize() const;
    // Type tag of a class, user data or instance (an instance's class's).
    bool GetTypeTag(SQUserPointer* tag) const;
    // The root-table key of an instance's class or of a class; else "".
    String GetClassName() const;

    // True when the 64-bit payload is non-zero, whatever the type.
    bool ToBool() const;
    // A number's value by the VM's own tointeger rule: floats truncated
    // toward zero, saturated past the integer range, NaN 0; 0 otherwise.
    int64_t ToInteger() const;
    float ToFloat() const;
    // A string's characters (valid while it lives); null otherwise.
    const char* ToString() const;
    // The VM's conversion to text (sq_tostring); empty when it gives none.
    String ToStringConverted() const;
    // Debug text: "null", "int:5", "float:1.5", "bool:1", "string:'a'",
    // "array", "table", "vector:(...)", "quaternion:(...)",
    // "instance:NAME", "internal".
    String Format() const;

    static CScriptObject CreateString(const char* text);
    static CScriptObject CreateTable();
    static CScriptObject CreateArray(int64_t size);
    static CScriptObject CreateUserPointer(void* pointer);
    // An instance of the class without running its constructor; null when
    // classObject is no class.
    static CScriptObject CreateInstance(const CScriptObject& classObject);
    static CScriptObject CreateInstanceByClassName(const char* name);
    static CScriptObject CreateVectorInstance(const Vec3& v);
    static CScriptObject CreateQuaternionInstance(const Quaternion& q);
    static CScriptObject GetRootTable();
    static CScriptObject GetConstTable();
    void SetVector(const Vec3& v);
    void SetQuaternion(const Quaternion& q);
    Vec3 GetVector() const;
    Quaternion GetQuaternion() const;

    // Present: in tables and user data also through delegates and _get (when
    // it gives a non-null value); in arrays and strings by index range.
    bool Exists(const CScriptKey& key) const;
    bool RawExists(const CScriptKey& key) const;
    bool IsNullMember(const CScriptKey& key) const;
    // By name and index: the value when it is a bool, else false. By key
    // handle: true when the member's payload is non-zero, whatever its type.
    bool GetBool(const CScriptKey& key) const;
    int64_t GetInt(const CScriptKey& key) const;
    float GetFloat(const CScriptKey& key) const;
    // Characters of a string member, valid while the owner holds it; null.
    const char* GetString(const CScriptKey& key) const;
    void* GetUserPointer(const CScriptKey& key) const;
    // True when the key was found, even when the member is no user data
    // (the outputs are then untouched).
    bool GetUserData(const char* name, SQUserPointer* payload, SQUserPointer* tag) const;
    bool RawGetUserData(const char* name, SQUserPointer* payload, SQUserPointer* tag) const;
    CScriptObject GetValue(const CScriptKey& key) const;
    CScriptObject RawGetValue(const CScriptKey& key) const;

    bool SetNull(const CScriptKey& key);
    bool SetValue(const CScriptKey& key, bool value);
    bool SetValue(const CScriptKey& key, int value);
    bool SetValue(const CScriptKey& key, unsigned value);
    bool SetValue(const CScriptKey& key, int64_t value);
    bool SetValue(const CScriptKey& key, float value);
    bool SetValue(const CScriptKey& key, const char* text);
    bool SetValue(const CScriptKey& key, const CScriptObject& value);
    bool SetUserPointer(const CScriptKey& key, void* pointer);
    bool DeleteSlot(const CScriptKey& key);
    // sq_newslot (not static) on a table or class; nothing on other values.
    bool NewSlot(const CScriptObject& key, const CScriptObject& value);
    // New user data of size bytes under name (tag set when not null).
    bool NewUserDataMember(const char* name, int64_t size, SQUserPointer tag);

    bool ArrayAppend(const CScriptObject& value);
    bool ArrayInsert(int64_t index, const CScriptObject& value);
    bool ArrayResize(int64_t size);
    bool ArrayRemove(int64_t index);

    // An instance's user pointer when its class chain carries tag (null tag:
    // any instance); null otherwise, with the VM error reset.
    void* GetInstanceUp(SQUserPointer tag) const;
    bool SetInstanceUp(void* pointer);
    // Attributes of a class member, or of the class for a null name.
    CScriptObject GetAttributes(const char* member) const;
    CScriptObject GetDelegate() const;
    bool SetDelegate(const CScriptObject& table);
    // Appends the text of every key (non-strings give ""); false for values
    // that cannot be iterated.
    bool GetKeys(TDynArray<String>& keys) const;

    // Same type and payload (an integer and a float compare as floats).
    bool operator==(const CScriptObject& other) const;
    bool operator!=(const CScriptObject& other) const { return !(*this == other); }
    // sq_cmp of the two values is negative.
    bool operator<(const CScriptObject& other) const;
    bool ShallowClone(CScriptObject& out) const;
    // The root-table script function "Clone" called with this object.
    bool Clone(CScriptObject& out) const;
    // The root-table script function "deep_equal" called with (other, this);
    // true when its result is non-zero.
    bool DeepEqual(const CScriptObject& other) const;
    // Calls root["q_Common"]["printVal"] with this object (script debug output).
    void PrintValue() const;
    // Replaces the handle by its member (null when missing).
    void Enter(const CScriptKey& key);
    // Pushes the object and, when found, the member; the caller pops both.
    bool PushMember(const CScriptKey& key) const;
    static void PushPair(const CScriptObject& a, const CScriptObject& b);

private:
    // Pushes this and the key, runs get (raw or not); on success the value is
    // read into out and the stack restored.
    bool Read(const CScriptKey& key, bool raw, HSQOBJECT* out) const;
    bool Write(const CScriptKey& key);

    HSQOBJECT m_object;
};
