// The main window: widgets, the Browse action and the results table.
#pragma once

// Runs the program: builds the window, runs the event loop until the window
// is destroyed. Returns the process exit status.
int run_program();
