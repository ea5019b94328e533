/*
 * Runs the program, or its main menu alone, on a script of key steps and gathers the snapshots and
 * the final screen into a ProgramRun. The other run functions go through run_scripted, which
 * starts the script before it calls the body. TempDir and ScopedEnv change the current folder and
 * the environment of the whole process and put them back when destroyed, so they must outlive the
 * run they serve.
 */
#include "support/program_run.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "menus/main_menu.h"
#include "program/main_routine.h"

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kobcfg-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so path_ can be taken from pattern only after this call.
    // The current folder changes last: a failure here leaves it alone.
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
    // Each entry gets its permissions before the iterator steps on into it, so a locked subfolder
    // can still be listed and emptied.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Kept apart from the value, so that a variable set to an empty text comes back empty and not
    // unset. The text itself is copied, since the pointer from getenv may not survive the setenv
    // below.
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

// A script that runs out of keys fails the test but does not throw further: completed stays false,
// and the snapshots and end state are still filled in. Other exceptions pass through to the
// caller.
ProgramRun run_scripted(std::vector<KeyStep> steps, const std::function<void()>& body,
                        VideoCard card) {
    script_start(std::move(steps), card);
    ProgramRun result{};
    try {
        body();
        result.completed = true;
    } catch (const ScriptExhausted& e) {
        ADD_FAILURE() << e.what();
    }
    result.snapshots = script_snapshots();
    result.end = Snapshot{video_adapter(), screen_state};
    return result;
}

ProgramRun run_program_with(std::vector<KeyStep> steps, VideoCard card, KeyStep typed_ahead) {
    return run_scripted(
        std::move(steps),
        [&typed_ahead] {
            // Must come after script_start, hence inside the body. The captured reference holds
            // because run_scripted calls the body before it returns.
            script_on_next_poll(std::move(typed_ahead));
            run_program();
        },
        card);
}

ProgramRun run_menu_with(const ConfigRecord& record, std::vector<KeyStep> steps, VideoCard card) {
    return run_scripted(
        std::move(steps),
        [&record] {
            current_config = record;
            set_screen_mode(current_config.flags, current_config.force_width,
                            current_config.force_height);
            clear_screen();
            run_main_menu();
        },
        card);
}

ProgramRun run_defaults_with(std::vector<KeyStep> menu_steps, VideoCard card) {
    TempDir dir;
    ScopedEnv path("PATH", nullptr);
    // The caller's steps go between an opening Enter and a closing Esc and "n": two menu steps
    // make a script of five.
    std::vector<KeyStep> steps{{KEY_ENTER}};
    steps.insert(steps.end(), menu_steps.begin(), menu_steps.end());
    steps.push_back({KEY_ESC});
    steps.push_back(typed("n"));
    return run_program_with(std::move(steps), card);
}

// Reports only the first difference; an empty text means none was found. Bindings past
// expected.binding_count are ignored: with 3 expected, entries 0 to 2 are compared.
std::string config_difference(const ConfigRecord& actual, const ConfigRecord& expected) {
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    for (int offset = 0; offset < CONFIG_FIXED_SIZE; ++offset)
        if (a[offset] != e[offset])
            return "fixed part differs at offset " + std::to_string(offset);
    for (int i = 0; i < expected.binding_count && i < MAX_BINDINGS; ++i) {
        KeyBinding x = actual.bindings[i];
        KeyBinding y = expected.bindings[i];
        if (x.key != y.key || x.command != y.command)
            return "entry " + std::to_string(i) + " is (" + std::to_string(x.key) + ", " +
                   std::to_string(x.command) + "), expected (" + std::to_string(y.key) + ", " +
                   std::to_string(y.command) + ")";
    }
    return "";
}
