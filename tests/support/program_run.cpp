#include "support/program_run.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "program/main_routine.h"

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kobcfg-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Read-only folders left by a test must still go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_value_ = old != nullptr;
    if (had_value_)
        old_value_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_value_)
        setenv(name_.c_str(), old_value_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ProgramRun run_program_with(std::vector<KeyStep> steps, VideoCard card, KeyStep typed_ahead) {
    script_start(std::move(steps), card);
    script_on_next_poll(std::move(typed_ahead));
    ProgramRun result{};
    try {
        run_program();
        result.completed = true;
    } catch (const ScriptExhausted& e) {
        ADD_FAILURE() << e.what();
    }
    result.snapshots = script_snapshots();
    result.end = Snapshot{video_adapter(), screen_state};
    return result;
}
