#pragma once

// How the readers of the kit asset file, binary and XML alike, give up: one
// reason for the caller, and false, which each step returns in turn so that
// a damaged file stops the read where it is found. Internal to physics/asset.

#include <string>
#include <utility>

// Sets reason to text; returns false.
inline bool FailKitRead(std::string& reason, std::string text)
{
    reason = std::move(text);
    return false;
}
