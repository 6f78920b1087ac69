#pragma once

// Receives the writer's warnings about parts of a value that could not be
// saved (the console shows them in the program). Called on the thread that
// runs the writer.
class IScriptValueWarnings
{
public:
    virtual ~IScriptValueWarnings() = default;

    // text is valid during the call only.
    virtual void Warning(const char* text) = 0;
};
