#pragma once
// The stand-ins of the running program: every service of the application
// object that is left at its neutral default (its subsystem does not exist
// yet), plus the stand-ins the program wires in by name (a renderer that
// only makes the window, resources without a renderer ...). The program
// lists them once at start-up in one line of developer output, and in its
// report, so an unwired service is visible. Main thread.

#include <string>
#include <vector>

struct SSystemServices;

class CStandIns
{
public:
    // A stand-in the program wires in itself, e.g. "renderer (window only)".
    void Add(std::string name) { m_named.push_back(std::move(name)); }
    // The named stand-ins, then the name of every member of services that is
    // null (its default stands in), in the record's order; comma-separated,
    // "none" when there are none.
    std::string Describe(const SSystemServices& services) const;

private:
    std::vector<std::string> m_named;
};
