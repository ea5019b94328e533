// Where the fuzz targets put KOB.CFG: a folder of its own that PATH names, removed at exit.
// libFuzzer keeps the current directory, which must hold no KOB.CFG of its own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

inline const char* fuzz_config_path() {
    static char folder[] = "/tmp/kobcfg-fuzz-XXXXXX";
    static char path[sizeof folder + 8];
    static const bool ready = [] {
        if (access("KOB.CFG", F_OK) == 0 || mkdtemp(folder) == nullptr)
            std::abort();
        std::snprintf(path, sizeof path, "%s/KOB.CFG", folder);
        setenv("PATH", folder, 1);
        std::atexit([] {
            unlink(path);
            rmdir(folder);
        });
        return true;
    }();
    (void)ready;
    return path;
}
