#pragma once

class AppSettings;
class ControlWindow;
class LiveShow;
class OutputWindow;

namespace WindowStartup {

// Shows the control window, primes the output with the live show's time
// and places it on another screen (unless `showOutput` is false: a resumed
// show whose output was hidden).
void run(const AppSettings &settings, LiveShow &live, OutputWindow &output, ControlWindow &control,
         bool showOutput = true);

} // namespace WindowStartup
