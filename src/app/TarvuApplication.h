#pragma once

namespace tarvu {

// Starts the program: settings, main window, serial worker, clock; runs the event loop.
int runTarvu(int argc, char** argv);

} // namespace tarvu
