#pragma once

#include <string>
#include <vector>

// The calls the fakes of the console's services saw, in order, as short
// texts such as "ShowMenu(ingame,0)", shared by every fake of one test.
struct ConsoleCallLog
{
    std::vector<std::string> calls;
    void Add(const std::string& call) { calls.push_back(call); }
};
