// The real program: the command line first, then the emulated PC shown on the terminal it was
// started in, then one line on standard error about the file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "config_file/config_io.h"
#include "program/command_line.h"
#include "program/file_report.h"
#include "program/main_routine.h"
#include "program/text_commands.h"
#include "terminal/locale_check.h"
#include "terminal/terminal.h"

namespace {

constexpr int USAGE_STATUS = 2;
constexpr int NO_TERMINAL_STATUS = 1;

// What was printed on standard output reached it; a failed write (a full disk, a closed pipe)
// is no success.
int finish_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kobcfg: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int edit(const char* file) {
    if (file != nullptr)
        use_config_file(file);
    if (!terminal_start()) {
        const char* why = terminal_refusal();
        std::fprintf(stderr, "kobcfg: needs a terminal: %s\n%s", why != nullptr ? why : "unusable",
                     "Without one, --dump prints the configuration as text and --restore saves it "
                     "from text.\n");
        return NO_TERMINAL_STATUS;
    }
    // The search that names the file serves the load; the name made absolute once serves the
    // last line too, unless the file used by then is another.
    bool found = false;
    const std::string host = config_host_path(&found);
    const std::string name = absolute_name(host);
    struct stat st;
    terminal_show_title(title_for(name, found || stat(host.c_str(), &st) == 0).c_str());
    const RunOutcome outcome = run_program();
    terminal_finish();
    const std::string used = config_used_host_path();
    report_outcome(outcome, config_last_backup(), used, used == host ? name : absolute_name(used));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    printable_in_utf8(locale_is_utf8());
    const CommandLine line = parse_command_line(argc, argv);
    switch (line.action) {
    case CommandAction::help:
        print_usage(stdout);
        return finish_output();
    case CommandAction::version:
        print_version(stdout);
        return finish_output();
    case CommandAction::usage_error:
        std::fprintf(stderr, "kobcfg: %s\nTry 'kobcfg --help'.\n", printable(line.error).c_str());
        return USAGE_STATUS;
    case CommandAction::dump:
        return run_dump(line.file, line.defaults);
    case CommandAction::card:
        return run_card(line.file, line.defaults);
    case CommandAction::restore:
    case CommandAction::check:
        return run_restore(line.file, {line.action == CommandAction::check, line.force});
    case CommandAction::which:
        return run_which(line.file);
    case CommandAction::edit:
        break;
    }
    return edit(line.file);
}
