#pragma once
// The program's report (switch CORV_REPORT=1): after the main loop, before
// the services are torn down, every wired subsystem writes a few lines on
// standard error: what it loaded, counts, the stand-ins in use. Tests that
// must see inside the running program read these lines; nobody adds a
// switch of their own for that.
//
// Adding a subsystem's lines: where the program wires the subsystem (ProgramRun.cpp
// or the subsystem's wiring unit in program/), add one section:
//
//     report.AddSection("world", [&world](CReportWriter& out) {
//         out.Line("areas %d, entities %d", world.GetAreaCount(), ...);
//     });
//
// Each section prints "report: <section>: <line>" per line, in the order the
// sections were added; section names are the subsystem's folder name. A
// section's callback runs on the main thread while everything it captured
// still exists. Sections never read or change each other.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CReportWriter
{
public:
    CReportWriter(std::FILE* out, const std::string& section) : m_out(out), m_section(section) {}
    // One line of the section (printf rules; cut at 1023 characters).
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::FILE* m_out;
    const std::string& m_section;
};

class CProgramReport
{
public:
    using SectionWriter = std::function<void(CReportWriter&)>;

    // enabled: the CORV_REPORT switch; a disabled report keeps its sections
    // and prints nothing.
    explicit CProgramReport(bool enabled) : m_enabled(enabled) {}

    bool IsEnabled() const { return m_enabled; }
    void AddSection(std::string name, SectionWriter writer);
    // Runs every section into out (standard error in the program). Main
    // thread; nothing when disabled.
    void Print(std::FILE* out) const;

private:
    struct SSection
    {
        std::string name;
        SectionWriter writer;
    };
    bool m_enabled;
    std::vector<SSection> m_sections;
};
