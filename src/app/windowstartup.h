#pragma once

class AppSettings;
class ControlWindow;
class OutputWindow;
class TimerEngine;

namespace WindowStartup {

// Shows the control window, wires the engine to the output window, primes
// the output with the default duration and places it on another screen
// (unless `showOutput` is false: a resumed show whose output was hidden).
void run(const AppSettings &settings, TimerEngine &engine, OutputWindow &output,
         ControlWindow &control, bool showOutput = true);

} // namespace WindowStartup
