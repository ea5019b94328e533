// Whole-program runs: the main routine on the emulated PC with a key script, in a temporary
// folder of its own with PATH unset, so that no KOB.CFG from elsewhere takes part.
#pragma once

#include <filesystem>
#include <functional>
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

// Runs body on the emulated PC with the script, after the same fresh start as a program run.
ProgramRun run_scripted(std::vector<KeyStep> steps, const std::function<void()>& body,
                        VideoCard card = VideoCard::vga);

// Runs the main menu on the record as the main routine would (video mode set, screen cleared),
// without the load and save around it; completed means the menu returned.
ProgramRun run_menu_with(const ConfigRecord& record, std::vector<KeyStep> steps,
                         VideoCard card = VideoCard::vga);

// A whole-program run under the defaults in a fresh folder with PATH unset: one key dismisses
// the load error screen, then menu_steps, then Esc and no to the save question. The menu that
// awaits menu_steps[k] is snapshots[k + 1].
ProgramRun run_defaults_with(std::vector<KeyStep> menu_steps, VideoCard card = VideoCard::vga);

// Empty when both records hold the same settings and the same key map (entries past
// binding_count are no part of it), else where they first differ.
std::string config_difference(const ConfigRecord& actual, const ConfigRecord& expected);
