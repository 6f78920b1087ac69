#pragma once

// The text formats read from and written to files through the file system:
// simple XML, key/value and ini files, and the binding that turns key/value
// texts into typed variables. The formats themselves are in
// SimpleXMLParser.h, FileDataSimpleXMLNode.h and KeyValueText.h; these
// functions only add the file access. Failures show only in the results.

#include "core/DynArray.h"
#include "core/String.h"
#include "filesystem/FileDataConvert.h"
#include "filesystem/FileDataSimpleXMLNode.h"
#include "filesystem/KeyValueText.h"

class CFileSystem;

// The root element of the file's XML (its text up to the first zero byte);
// null when the file is missing, empty or not well formed.
CFileDataSimpleXMLNode::Handle LoadSimpleXML(CFileSystem& fileSystem, const String& path);

// Writes root and its subtree indented to the file; false when the file
// cannot be opened for writing (write errors are not reported).
bool SaveSimpleXML(CFileSystem& fileSystem, const String& path, const CFileDataSimpleXMLNode& root);

// Adds or replaces the file's pairs in map; false, map untouched, when the
// file is missing, unreadable or empty.
bool LoadKeyValueFile(CFileSystem& fileSystem, const String& path, KeyValueMap& map);

// Writes every pair as "key = value\n" in map order; false when the file
// cannot be opened for writing. An empty map gives an empty file.
bool SaveKeyValueFile(CFileSystem& fileSystem, const String& path, const KeyValueMap& map);

// Appends the file's sections to sections; false, sections untouched, when
// the file is missing, unreadable or empty.
bool LoadIniFile(CFileSystem& fileSystem, const String& path, TDynArray<SIniSection>& sections);

// One key of a binding: the converter that turns its text into a variable.
struct SKeyBinding
{
    String key;
    CFileDataConvert convert;
};

// Inserts a binding in key map order (the order ApplyKeyValues searches);
// a key bound already gets the new converter.
void AddKeyBinding(TDynArray<SKeyBinding>& binding, const String& key, const CFileDataConvert& convert);

// Converts the value of every key of map that binding holds into the
// binding's destination; other keys are ignored, bindings without a key keep
// their destinations. binding must be sorted as AddKeyBinding keeps it.
void ApplyKeyValues(const CFileSystem& fileSystem, const KeyValueMap& map, const TDynArray<SKeyBinding>& binding);
