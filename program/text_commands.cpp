// --dump, --card and --restore: the configuration file as text or as a key reference card on
// standard output, and text from standard input saved as the configuration file. None touches
// the terminal.
#include "program/text_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config_card/card.h"
#include "config_file/config_io.h"
#include "config_text/config_text.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "program/config_record.h"
#include "program/config_source.h"
#include "program/errors.h"
#include "program/file_report.h"
#include "program/main_routine.h"
#include "program/report_line.h"
#include "program/standard_input.h"

namespace {

// A text of every field and 512 bindings is some 40 KB; more is no configuration.
constexpr size_t TEXT_LIMIT = 1 << 20;

bool read_input(std::string& text) {
    const std::string wrong = read_standard_input(TEXT_LIMIT, text);
    if (!wrong.empty()) {
        std::fprintf(stderr, "kobcfg: %s: %s\n", INPUT_NAME, wrong.c_str());
        return false;
    }
    if (text.size() > TEXT_LIMIT) {
        std::fprintf(stderr, "kobcfg: %s: more than %zu bytes; not a configuration text\n",
                     INPUT_NAME, TEXT_LIMIT);
        return false;
    }
    return true;
}

std::string plural(size_t count, const char* one) {
    return std::to_string(count) + " more " + one + (count == 1 ? "" : "s");
}

// Every error the text holds comes before any warning, up to MESSAGES_KEPT lines in all; what is
// left out is counted.
void report_messages(const TextMessages& messages) {
    const size_t errors = std::min(messages.errors.size(), MESSAGES_KEPT);
    const size_t warnings = std::min(messages.warnings.size(), MESSAGES_KEPT - errors);
    for (size_t i = 0; i < errors + warnings; ++i) {
        const TextMessage& m = i < errors ? messages.errors[i] : messages.warnings[i - errors];
        // The text quotes what it was given: nothing of it may reach the terminal as a control.
        const std::string where =
            m.line == 0 ? INPUT_NAME : std::string(INPUT_NAME) + ":" + std::to_string(m.line);
        report_line(where + ": " + (m.error ? "" : "warning: ") + printable(m.text));
    }
    const size_t errors_left = messages.error_count - errors;
    const size_t warnings_left = messages.warning_count - warnings;
    if (errors_left + warnings_left == 0)
        return;
    std::string left;
    if (errors_left != 0)
        left = plural(errors_left, "error");
    if (errors_left != 0 && warnings_left != 0)
        left += " and ";
    if (warnings_left != 0)
        left += plural(warnings_left, "warning");
    report_line(std::string(INPUT_NAME) + ": " + left + " not shown");
}

// Whether the folder that would hold host_path is there, as a folder.
bool folder_exists(const std::string& host_path) {
    struct stat st;
    return stat(dos_folder_of(host_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int write_output(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kobcfg: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// The day the card is made, or the one SOURCE_DATE_EPOCH gives, for a page made again alike.
std::string card_date() {
    time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        errno = 0;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (errno == 0 && end != epoch && *end == '\0' && seconds >= 0)
            now = static_cast<time_t>(seconds);
    }
    struct tm day {};
    char text[32];
    if (localtime_r(&now, &day) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d", &day) == 0)
        return "";
    return text;
}

// No file at all is no failure: the text then starts from the defaults.
bool no_such_file(int16_t number) {
    return number == DOS_FILE_NOT_FOUND || number == DOS_PATH_NOT_FOUND ||
           number == DOS_NO_MORE_FILES;
}

} // namespace

int run_dump(const char* file, bool defaults) {
    static ConfigRecord record;
    if (!read_config_from(file, defaults, record))
        return 1;
    return write_output(dump_config(record));
}

int run_card(const char* file, bool defaults) {
    static ConfigRecord record;
    if (!read_config_from(file, defaults, record))
        return 1;
    const std::string source = defaults ? "the built-in defaults"
                               : file != nullptr && std::strcmp(file, STANDARD_INPUT_FILE) == 0
                                   ? "standard input"
                                   : absolute_name(config_used_host_path());
    return write_output(card_html(record, source, card_date()));
}

int run_restore(const char* file, RestoreOptions options) {
    if (isatty(STDIN_FILENO))
        std::fputs("kobcfg: reading the configuration text from the terminal; end it with "
                   "Ctrl+D\n",
                   stderr);
    std::string text;
    if (!read_input(text))
        return 1;
    use_config_file(file);
    int host_error;
    load_with_host_error(current_config, host_error);
    if (error_number != 0) {
        if (const char* not_a_file = no_such_file(error_number) ? not_a_file_reason() : nullptr) {
            std::fprintf(stderr, "kobcfg: %s not saved: %s\n", used_file_name().c_str(),
                         not_a_file);
            return 1;
        }
        // A file that is there but does not load is replaced only when that is asked for: it
        // may be a text given by mistake, or a file worth mending.
        if (!no_such_file(error_number) && !options.force) {
            std::fprintf(stderr, "kobcfg: %s does not load (%s); use --force to replace it\n",
                         used_file_name().c_str(), load_failure(host_error).c_str());
            return 1;
        }
        if (!no_such_file(error_number))
            std::fprintf(stderr,
                         "kobcfg: warning: %s does not load (%s); what the text leaves out "
                         "takes the defaults\n",
                         used_file_name().c_str(), load_failure(host_error).c_str());
        load_defaults(current_config);
    }
    TextMessages messages;
    const bool ok = restore_config(text, current_config, messages);
    report_messages(messages);
    if (!ok) {
        report_line("kobcfg: nothing saved");
        return 1;
    }
    const std::string used = config_used_host_path();
    if (options.check) {
        report_line("kobcfg: " + printable(absolute_name(used)) +
                    " would be saved; --check saves nothing");
        return 0;
    }
    config_require_backup(!options.force);
    const RunOutcome outcome = save_with_outcome();
    const std::string saved = config_used_host_path();
    report_outcome(outcome, config_last_backup(), saved, absolute_name(saved));
    return outcome.save == SaveOutcome::saved ? 0 : 1;
}

int run_which(const char* file) {
    if (file != nullptr)
        use_config_file(file);
    const std::string host = config_host_path();
    const std::string name = absolute_name(host);
    struct stat st;
    const bool there = stat(host.c_str(), &st) == 0;
    const int reason = there ? 0 : errno;
    // A script gets the name as it is; a terminal gets nothing it could take as a control.
    const std::string shown = isatty(STDOUT_FILENO) ? printable(name) : name;
    const char* not_a_file = there ? not_a_file_text(st) : nullptr;
    if (there && not_a_file == nullptr) {
        std::printf("%s\n", shown.c_str());
        return 0;
    }
    if (!there && reason == ENOENT && folder_exists(host)) {
        std::printf("%s (new)\n", shown.c_str());
        return 0;
    }
    std::fprintf(stderr, "kobcfg: %s: %s\n", printable(name).c_str(),
                 there ? not_a_file : std::strerror(reason));
    return 1;
}
