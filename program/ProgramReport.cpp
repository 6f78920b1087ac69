/*
 * Collects named callbacks and runs them in order, each printing through its own writer.
 */
#include "program/ProgramReport.h"

#include <cstdarg>

void CReportWriter::Line(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(m_out, "report: %s: %s\n", m_section.c_str(), text);
}

void CProgramReport::AddSection(std::string name, SectionWriter writer)
{
    m_sections.push_back(SSection{std::move(name), std::move(writer)});
}

void CProgramReport::Print(std::FILE* out) const
{
    if (!m_enabled)
        return;
    for (const SSection& section : m_sections)
    {
        // The writer refers to section.name and lives for this one call, so a callback must not
        // keep it.
        CReportWriter writer(out, section.name);
        section.writer(writer);
    }
    std::fflush(out);
}
