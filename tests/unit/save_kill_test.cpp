// A save killed at every one of its file system calls, with SIGKILL and with the signals a user
// or a session sends (SIGTERM, SIGHUP, SIGINT): afterwards KOB.CFG is whole, old or new, and
// nothing is left beside it. Faults injected into the calls of a rewrite in place put the old
// bytes back. The save runs alone in a driver process, with a shim preloaded that counts the
// calls and stops or fails the one asked for.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config_file/config_io.h"
#include "support/config_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using SaveKills = FileTest;

struct DriverRun {
    int status;
    std::string output;
};

// Runs the driver in folder on the record, with the shim and the extra environment.
DriverRun run_driver(const fs::path& folder, const fs::path& record,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    std::string sanitizer = "verify_asan_link_order=0";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            sanitizer = std::string(*e + 13) + ":" + sanitizer;
        else if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.emplace_back(*e);
    }
    env.push_back("ASAN_OPTIONS=" + sanitizer);
    env.push_back(std::string("LD_PRELOAD=") + SAVE_SHIM);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string driver = SAVE_DRIVER;
    std::string argument = record.string();
    char* argv[] = {driver.data(), argument.data(), nullptr};

    int out[2];
    if (pipe(out) != 0)
        return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) == 0)
            execve(driver.c_str(), argv, envp.data());
        _exit(127);
    }
    close(out[1]);
    DriverRun run{0, ""};
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

Bytes sorted_image(ConfigRecord record) {
    std::qsort(record.bindings, record.binding_count, KEY_BINDING_SIZE, compare_bindings);
    return config_image(record);
}

void write_record(const fs::path& path, const ConfigRecord& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    write_file(path, Bytes(bytes, bytes + sizeof record));
}

ino_t inode_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

// What a folder holds after a run: each name and its bytes.
using Contents = std::map<std::string, Bytes>;

Contents contents_of(const fs::path& folder) {
    Contents contents;
    for (const std::string& name : folder_names(folder))
        contents[name] = read_file(folder / name);
    return contents;
}

// A fresh file's name while it has one: the name it is for, a dot and six letters or digits.
std::optional<std::string> fresh_for(const std::string& name) {
    if (name.size() < 8 || name[name.size() - 7] != '.')
        return std::nullopt;
    return name.substr(0, name.size() - 7);
}

struct Scenario {
    const char* what;
    std::optional<Bytes> old; // none: there is no KOB.CFG yet
    ConfigRecord record;      // what is saved
    std::function<void()> set_up = [] {};
    std::vector<std::string> environment = {};
    // Every name the folder may hold after a run and the bytes each may have.
    std::map<std::string, std::vector<Bytes>> allowed = {};
    // How many stops may leave a fresh file under a name of its own (the step between its link
    // and its rename), -1 for any number (no unnamed files here). Such a file is whole.
    int named_fresh_stops = 1;
    // How many stops may leave KOB.CFG neither old nor new (only inside the cut of a shrinking
    // rewrite in place), and what it then holds.
    std::optional<Bytes> cut_short = std::nullopt;
};

// The run folder with the scenario's files in it.
void prepare(const Scenario& s) {
    fs::create_directory("run");
    fs::current_path("run");
    if (s.old)
        write_file("KOB.CFG", *s.old);
    s.set_up();
    fs::current_path("..");
}

// Runs the save once for every counted call, stopped there by the signal of the stop; checks
// what each stop leaves. Returns how many stops there were.
int stop_everywhere(const Scenario& s, const std::function<int(int)>& signal_at) {
    write_record("record", s.record);
    const Bytes fresh_image = sorted_image(s.record);
    int named_fresh = 0;
    int cut = 0;
    int stop = 1;
    for (; stop < 400; ++stop) {
        const int signal = signal_at(stop);
        SCOPED_TRACE(std::string(s.what) + ", " + strsignal(signal) + " at call " +
                     std::to_string(stop));
        prepare(s);
        std::vector<std::string> env = s.environment;
        env.push_back("SAVE_SHIM_SIGNAL_AT=" + std::to_string(stop));
        env.push_back("SAVE_SHIM_SIGNAL=" + std::to_string(signal));
        const DriverRun run =
            run_driver(fs::current_path() / "run", fs::current_path() / "record", env);
        const Contents after = contents_of("run");
        fs::remove_all("run");
        const bool finished = WIFEXITED(run.status);
        if (finished) {
            EXPECT_EQ(WEXITSTATUS(run.status), 0);
            EXPECT_EQ(run.output, "error 0 host 0\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal)
                << "status " << run.status;
        }
        bool fresh_left = false;
        for (const auto& [name, bytes] : after) {
            SCOPED_TRACE(name);
            if (name == "KOB.CFG" && bytes != fresh_image && (!s.old || bytes != *s.old)) {
                ++cut;
                EXPECT_TRUE(s.cut_short && bytes == *s.cut_short);
                continue;
            }
            auto allowed = s.allowed.find(name);
            if (name == "KOB.CFG" || allowed != s.allowed.end()) {
                if (allowed != s.allowed.end()) {
                    const std::vector<Bytes>& may = allowed->second;
                    EXPECT_TRUE(std::find(may.begin(), may.end(), bytes) != may.end());
                }
                continue;
            }
            // Only a fresh file between its link and its rename, and only where a kill may
            // stop it.
            fresh_left = true;
            std::optional<std::string> meant = fresh_for(name);
            EXPECT_TRUE(meant && (*meant == "KOB.CFG" || s.allowed.count(*meant) != 0));
            EXPECT_EQ(signal, SIGKILL);
            if (s.named_fresh_stops >= 0 && meant == "KOB.CFG") {
                EXPECT_EQ(bytes, fresh_image);
            }
        }
        named_fresh += fresh_left;
        if (finished) {
            EXPECT_EQ(after.at("KOB.CFG"), fresh_image);
            break;
        }
    }
    if (s.named_fresh_stops >= 0) {
        EXPECT_LE(named_fresh, s.named_fresh_stops) << s.what;
    }
    EXPECT_LE(cut, s.cut_short ? 1 : 0) << s.what;
    return stop;
}

std::vector<Scenario> scenarios() {
    const ConfigRecord small = record_with_bindings(20);
    const ConfigRecord large = record_with_bindings(512);
    const Bytes small_file = config_image(small);
    const Bytes large_file = config_image(large);
    const Bytes damaged(100, 'd');
    const auto hard_link = [] { fs::create_hard_link("KOB.CFG", "OTHER.CFG"); };
    Bytes cut_short = sorted_image(small);
    cut_short.insert(cut_short.end(), large_file.begin() + static_cast<long>(cut_short.size()),
                     large_file.end());
    return {
        {"replaced", small_file, large},
        {"replaced by a named fresh file",
         small_file,
         large,
         [] {},
         {"SAVE_SHIM_NO_TMPFILE=1"},
         {},
         -1},
        {"a new file", std::nullopt, large},
        {"rewritten in place, growing",
         small_file,
         large,
         hard_link,
         {},
         {{"OTHER.CFG", {small_file, sorted_image(large)}}}},
        {"rewritten in place, shrinking",
         large_file,
         small,
         hard_link,
         {},
         {{"OTHER.CFG", {large_file, sorted_image(small), cut_short}}},
         1,
         cut_short},
        {"a damaged file, kept as KOB.BAK", damaged, large, [] {}, {}, {{"KOB.BAK", {damaged}}}, 2},
    };
}

TEST_F(SaveKills, AKilledSaveLeavesTheFileWholeAndNothingBesideIt) {
    for (const Scenario& s : scenarios()) {
        const int stops = stop_everywhere(s, [](int) { return SIGKILL; });
        EXPECT_GT(stops, 5) << s.what << ": the shim saw too few calls";
    }
}

// A terminating signal at any call waits until the save has finished (or was undone) and then
// ends the program: never a fresh file left, even a named one.
TEST_F(SaveKills, ASignalledSaveLeavesTheFileWholeAndNothingBesideIt) {
    for (Scenario s : scenarios()) {
        s.named_fresh_stops = 0;
        const int signals[] = {SIGTERM, SIGHUP, SIGINT};
        stop_everywhere(s, [&signals](int stop) { return signals[stop % 3]; });
    }
}

// Faults in the rewrite in place, after the new bytes went over the old ones: the old bytes are
// back, and the reason told is the real one.
TEST_F(SaveKills, AFailedRewriteInPlacePutsTheOldBytesBack) {
    const Bytes old = config_image(record_with_bindings(512));
    write_record("record", record_with_bindings(20));
    struct RewriteFault {
        const char* fault;
        int host_error;
    };
    const RewriteFault faults[] = {
        {"SAVE_SHIM_FAIL=fsync:1:5", EIO},
        {"SAVE_SHIM_FAIL=ftruncate:1:5", EIO},
        {"SAVE_SHIM_FAIL=pwrite:1:28", ENOSPC},
    };
    for (const RewriteFault& f : faults) {
        SCOPED_TRACE(f.fault);
        fs::create_directory("run");
        write_file("run/KOB.CFG", old);
        fs::create_hard_link("run/KOB.CFG", "run/OTHER.CFG");
        const DriverRun run = run_driver(dir.path() / "run", dir.path() / "record", {f.fault});
        const Bytes after = read_file("run/KOB.CFG");
        const std::vector<std::string> names = folder_names("run");
        fs::remove_all("run");
        EXPECT_EQ(run.output, "error 40 host " + std::to_string(f.host_error) + "\n");
        EXPECT_EQ(after, old);
        EXPECT_EQ(names, (std::vector<std::string>{"KOB.CFG", "OTHER.CFG"}));
    }
}

// A fresh file that the disk cannot make (a failing device, a full disk, a quota) fails the
// save with that reason: the old file, the only good copy, is not rewritten in place instead.
// Only a folder that refuses the user a new file leaves the old one to be rewritten where it is.
TEST_F(SaveKills, AFreshFileTheDiskCannotMakeFailsTheSave) {
    const Bytes old = config_image(record_with_bindings(20));
    const ConfigRecord record = record_with_bindings(512);
    write_record("record", record);
    struct CreateFault {
        int host_error;
        bool in_place;
    };
    const CreateFault faults[] = {
        {EIO, false}, {ENOSPC, false}, {EDQUOT, false}, {EACCES, true}, {EROFS, true},
    };
    for (bool unnamed : {true, false}) {
        for (const CreateFault& f : faults) {
            SCOPED_TRACE(std::string(strerror(f.host_error)) + (unnamed ? "" : ", named"));
            fs::create_directory("run");
            write_file("run/KOB.CFG", old);
            const ino_t inode = inode_of("run/KOB.CFG");
            std::vector<std::string> env = {"SAVE_SHIM_FAIL=create:1:" +
                                            std::to_string(f.host_error)};
            if (!unnamed)
                env.push_back("SAVE_SHIM_NO_TMPFILE=1");
            const DriverRun run = run_driver(dir.path() / "run", dir.path() / "record", env);
            const Bytes after = read_file("run/KOB.CFG");
            const bool same_file = inode_of("run/KOB.CFG") == inode;
            const std::vector<std::string> names = folder_names("run");
            fs::remove_all("run");
            EXPECT_TRUE(same_file);
            if (f.in_place) {
                EXPECT_EQ(run.output, "error 0 host 0\n");
                EXPECT_EQ(after, sorted_image(record));
            } else {
                EXPECT_EQ(run.output, "error 40 host " + std::to_string(f.host_error) + "\n");
                EXPECT_EQ(after, old);
            }
            EXPECT_EQ(names, std::vector<std::string>{"KOB.CFG"});
        }
    }
}

// The folder fails to sync once the new file has taken the old one's place: the new name may not
// survive a crash, so the save is not reported as done, though the new bytes are there to read.
TEST_F(SaveKills, AFolderThatFailsToSyncTheNewNameFailsTheSave) {
    const ConfigRecord record = record_with_bindings(20);
    write_record("record", record);
    for (bool new_file : {false, true}) {
        SCOPED_TRACE(new_file ? "a new file" : "replaced");
        fs::create_directory("run");
        if (!new_file)
            write_file("run/KOB.CFG", config_image(record_with_bindings(3)));
        // The first sync is the fresh file's, the second the folder's.
        const DriverRun run =
            run_driver(dir.path() / "run", dir.path() / "record", {"SAVE_SHIM_FAIL=fsync:2:5"});
        const Bytes after = read_file("run/KOB.CFG");
        const std::vector<std::string> names = folder_names("run");
        fs::remove_all("run");
        EXPECT_EQ(run.output, "error 40 host 5\n");
        EXPECT_EQ(after, sorted_image(record));
        EXPECT_EQ(names, std::vector<std::string>{"KOB.CFG"});
    }
}

// A broken pipe or a file size limit met by the save's own write, with the signal the system
// raises for it: a failed save with that reason, the old file untouched, the program alive.
TEST_F(SaveKills, TheSignalOfAFailedWriteFailsTheSaveAndLetsTheProgramLive) {
    const Bytes old = config_image(record_with_bindings(20));
    write_record("record", record_with_bindings(512));
    for (int error : {EPIPE, EFBIG}) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(strerror(error)) + (in_place ? ", in place" : ", replaced"));
            fs::create_directory("run");
            write_file("run/KOB.CFG", old);
            if (in_place)
                fs::create_hard_link("run/KOB.CFG", "run/OTHER.CFG");
            const std::string fault = "SAVE_SHIM_FAIL=pwrite:1:" + std::to_string(error);
            const DriverRun run = run_driver(dir.path() / "run", dir.path() / "record", {fault});
            const Bytes after = read_file("run/KOB.CFG");
            fs::remove_all("run");
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
                << (WIFSIGNALED(run.status) ? strsignal(WTERMSIG(run.status)) : "exit code");
            EXPECT_EQ(run.output, "error 40 host " + std::to_string(error) + "\n");
            EXPECT_EQ(after, old);
        }
    }
}

} // namespace
