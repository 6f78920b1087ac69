#pragma once
// Connects the console window and the built-in system commands to the
// running program. The wiring owns the console's services record, the
// adapters that fill it from the application object and the event bus, the
// console itself and the application object's console service that reaches
// it.
//
// Order: create the wiring, put GetService() into the application object's
// services, Setup() before any command file runs (it registers the system
// commands), run the program (CSystem::Start calls the console's Init and
// LoadResources through the service, the 2D pass its Draw, CSystem::Shutdown
// its Shutdown), then Teardown(). Later subsystems plug their own services
// into GetConsoleServices() (renderer, drawer, sound, input, scripts, menus,
// save system); until then those stay at their do-nothing defaults.
//
// The console's history lives in s_console_commands_history, so a console
// set up again reads back what the previous one saved.
//
// Threads: main thread.

#include "program/ConsoleApplicationAdapter.h"
#include "program/ConsoleEventsAdapter.h"
#include "program/ConsoleWindowService.h"
#include "console/CConsoleServices.h"

#include <memory>

class CConsole;
class CReportWriter;
class CEventManager;
class CSystem;

class CConsoleWiring
{
public:
    // system and bus: not owned, must outlive the wiring.
    CConsoleWiring(CSystem& system, CEventManager& bus);
    // Tears down what is still set up.
    ~CConsoleWiring();
    CConsoleWiring(const CConsoleWiring&) = delete;
    CConsoleWiring& operator=(const CConsoleWiring&) = delete;

    // Creates the console on the services record and makes it the program's
    // console (SetConsole), gives the record to the system commands and
    // registers them in the record's command registry. A second call does
    // nothing.
    void Setup();
    // Leaves the bus, gives back the program's console and the system
    // commands' services when they are still this wiring's (the commands
    // stay registered and refuse from then on) and destroys the console.
    // Nothing when not set up.
    void Teardown();

    // The application object's console service; valid for the wiring's life.
    IConsoleService& GetService() { return m_service; }
    // The record the console and the system commands use.
    CConsoleServices& GetConsoleServices() { return m_services; }
    // Null outside Setup ... Teardown.
    CConsole* GetConsole() const { return m_console.get(); }
    // The program's report: variables, and the console window's last lines
    // of output (the answers and failures of commands run in it).
    void Report(CReportWriter& out) const;

private:
    CConsoleApplicationAdapter m_application;
    CConsoleEventsAdapter m_events;
    CConsoleServices m_services;
    CConsoleWindowService m_service;
    std::unique_ptr<CConsole> m_console;
};
