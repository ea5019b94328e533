// The whole life of the program: load or defaults, video mode, menu, save question, restore.
#pragma once

// Runs the program from start to the restored video mode. The caller then ends the process
// with exit status 0, on every path.
void run_program();
