#pragma once
// Runs the event loop inside a test while it waits for something the program does later.

#include <functional>

namespace lbtest {

// Processes events until condition holds or timeoutMs have passed; whether it holds then.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 3000);

// Processes events for ms milliseconds.
void processEventsFor(int ms);

}   // namespace lbtest
