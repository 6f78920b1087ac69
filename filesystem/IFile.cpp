/*
 * Supplies the defaults file classes inherit, including "not packed".
 */
#include "filesystem/IFile.h"

IFile::~IFile() = default;

bool IFile::IsPacked() const
{
    return false;
}
