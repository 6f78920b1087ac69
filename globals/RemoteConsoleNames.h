#pragma once

// The vocabulary of an XML exchange with an outside console tool, which this
// program neither sends nor reads: kept as one list, built by the start-up
// list after the menu manager and released at exit; nothing else refers to
// it. "value" stands twice (a configuration entry's and a counter's), one
// interned body. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_REMOTE_CONSOLE_NAMES(X) \
    X(XmlDeclaration, "<?xml version=\"1.0\"?>")          \
    X(ExchangeName, "quarnel_remote")                     \
    X(Version, "version")                                 \
    X(VersionNumber, "1")                                 \
    X(Config, "config")                                   \
    X(Entry, "entry")                                     \
    X(Name, "name")                                       \
    X(Value, "value")                                     \
    X(RegisterLog, "register_log")                        \
    X(UnregisterLog, "unregister_log")                    \
    X(ConsoleCommandEntered, "console_command_entered")   \
    X(ConsoleLog, "console_log")                          \
    X(CustomId, "custom_id")                              \
    X(Level, "level")                                     \
    X(Timestamp, "timestamp")                             \
    X(ThreadRegister, "p_thread_register")                \
    X(ThreadUnregister, "p_thread_unregister")            \
    X(Id, "id")                                           \
    X(Pid, "pid")                                         \
    X(Ts, "ts")                                           \
    X(CounterValue, "value")                              \
    X(ProfilersSetEnabled, "profilers_set_enabled")       \
    X(ProfileStart, "p_start")                            \
    X(ProfileStop, "p_stop")                              \
    X(ProfileFrame, "p_frame")                            \
    X(CounterAdd, "p_cnt_add")                            \
    X(CounterSet, "p_cnt_set")

CORV_DECLARE_CONSTANT_GROUP(RemoteConsoleNames, ERemoteConsoleName, String, char, CORV_REMOTE_CONSOLE_NAMES)

