#pragma once

// Record views: instances of a value class (a "CPPVec") that refer to a
// value stored inside a script-owned record, such as the force of a
// CForceInfo or the hit position of a CPhysicsContactInfo. Reading a view's
// members reads the record's value as it is now; writing one writes the
// record's own storage, and natives given the view receive that storage.
//
// A view holds the record's instance in a member that scripts cannot name,
// so the record lives at least as long as any view of it: a view never
// refers to freed storage, whatever the script keeps. A record view is an
// instance of a script subclass of the value class (instanceof holds), made
// on each VM the first time a view is pushed and kept in the VM's registry
// table.
//
// Threads: the thread running scripts.

#include "squirrel.h"

namespace SqPlus
{
// Pushes a view of value, which lives inside the record held by the
// instance at ownerIndex (the view keeps that instance alive). The value's
// layout is that of valueClassName's values ("CPPVec": three floats). False,
// stack as before, when ownerIndex holds no instance or the value class is
// not registered in the root table; the caller reports it.
bool PushRecordView(HSQUIRRELVM vm, SQInteger ownerIndex, const char* valueClassName, void* value);
}
