// The whole life of the program: load or defaults, video mode, menu, save question, restore.
#pragma once

#include <cstdint>

// How the run ended for the file.
enum class SaveOutcome {
    nothing_saved, // the user said no to the save question
    saved,
    not_saved, // the last save failed and the user chose to quit anyway
};

struct RunOutcome {
    SaveOutcome save;
    int16_t error;  // for not_saved: the error number of the failed save
    int host_error; // for not_saved: the host's errno behind it, 0 when there is none
};

// Saves the configuration and tells how that went, with the host's reason behind a failure;
// error_number stays as the save left it.
RunOutcome save_with_outcome();

// Runs the program from start to the restored video mode. The caller then ends the process
// with exit status 0, on every path.
RunOutcome run_program();
