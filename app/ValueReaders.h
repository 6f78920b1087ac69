#pragma once
// Readers of the two typed text values that name resources: type 8, a
// texture reference, and type 9, a shader reference. Both take the text
// without its first and last character (the quotes) as a path, turn '/'
// into '\' (textures are also lower-cased; shader paths keep their letter
// case) and store the resource, with one new reference, into the
// destination, a resource pointer slot.
//
// The resources come from loaders that the program installs over the
// resource managers (the shell cannot reach them); without a loader, or for
// a text of fewer than three characters, the slot becomes null.

#include "core/String.h"

class CFileSystem;

// Returns the resource of path with one new reference, or null.
using ResourceReferenceLoader = void* (*)(const String& path);

// Installs the loaders (null: none). Any thread before data files are read.
void SetResourceReferenceLoaders(ResourceReferenceLoader texture, ResourceReferenceLoader shader);
// Registers both readers with the file system.
void RegisterValueReaders(CFileSystem& fileSystem);

// The readers: destination is a void* slot.
void ReadTextureReference(void* destination, const char* text);
void ReadShaderReference(void* destination, const char* text);

// The path of a quoted reference text; empty for fewer than three
// characters.
String MakeReferencePath(const char* text, bool lowerCase);
