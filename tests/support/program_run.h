// Whole-program runs: the main routine on the emulated PC with a key script, in a temporary
// folder of its own with PATH unset, so that no KOB.CFG from elsewhere takes part.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/script_host.h"

// A fresh temporary folder that is the current directory while the object lives.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Sets or unsets an environment variable for the object's lifetime.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value); // value nullptr: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    bool had_value_;
    std::string old_value_;
};

struct ProgramRun {
    bool completed;                  // run_program returned
    std::vector<Snapshot> snapshots; // one per wait for a key
    Snapshot end;                    // the PC after run_program returned (or gave up)
};

// Runs the main routine with the script in the current directory. Keys typed ahead reach the
// buffer the first time the program asks whether a key waits.
ProgramRun run_program_with(std::vector<KeyStep> steps, VideoCard card = VideoCard::vga,
                            KeyStep typed_ahead = {});
