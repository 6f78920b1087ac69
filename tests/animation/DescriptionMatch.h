#pragma once

#include <string>

// Whether a description holds `mark`, or, when the mark starts with '!', does
// not hold the rest of it: one table row can then say what a refusal names
// and what it must leave out.
inline bool Matches(const std::string& description, const std::string& mark)
{
    if (!mark.empty() && mark[0] == '!')
        return description.find(mark.substr(1)) == std::string::npos;
    return description.find(mark) != std::string::npos;
}
