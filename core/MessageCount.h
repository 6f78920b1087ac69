#pragma once
// How many messages the core message sink (core/MessageSink.h) has been
// given since the program started: a caller that runs something which may
// refuse a file compares the count before and after, so that it adds no
// second line about a failure the reader already said. Any thread; a
// message of another thread in between counts too.

#include <cstdint>

uint64_t GetReportedMessageCount();
