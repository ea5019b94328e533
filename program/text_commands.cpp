// --dump, --card and --restore: the configuration file as text or as a key reference card on
// standard output, and text from standard input saved as the configuration file. None touches
// the terminal.
#include "program/text_commands.h"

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
#include "program/config_record.h"
#include "program/errors.h"
#include "program/file_report.h"
#include "program/main_routine.h"
#include "program/report_line.h"

namespace {

constexpr char INPUT_NAME[] = "<stdin>";
// A text of every field and 512 bindings is some 40 KB; more is no configuration.
constexpr size_t TEXT_LIMIT = 1 << 20;
// Past this many messages a text is not worth reading line by line.
constexpr size_t MESSAGE_LIMIT = 100;

// The file the load used, as the messages after it name it: the one the load's search settled
// on, not what another search would find by now.
std::string file_name() {
    return printable(absolute_name(config_used_host_path()));
}

// Why the name the load used, when it is there, is no file to load or save: the file search
// passes over a folder, a device or a pipe as over no file at all, and says only "No more files".
const char* not_a_file_reason() {
    struct stat st;
    if (stat(config_used_host_path().c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return nullptr;
    return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

// Why the load failed: the host's reason where it gave one, else the text of the error number,
// with what the numbers the reader and the file search set themselves mean for this file.
std::string load_failure(int host_error) {
    const char* not_a_file =
        host_error == 0 && error_number == DOS_NO_MORE_FILES ? not_a_file_reason() : nullptr;
    if (not_a_file != nullptr)
        return not_a_file;
    std::string reason = host_error != 0 ? std::strerror(host_error) : error_text(error_number);
    if (host_error == 0 && error_number == ERR_END_OF_FILE)
        reason += " (the file ends too soon)";
    if (host_error == 0 && error_number == ERR_BAD_FORMAT)
        reason += " (not a KOB.CFG: its length or signature is wrong)";
    return reason;
}

// Loads the configuration into record; the host's errno behind a failure goes to host_error.
void load(ConfigRecord& record, int& host_error) {
    dos_clear_host_error();
    load_config(&record);
    host_error = error_number != 0 ? dos_last_host_error() : 0;
}

bool read_input(std::string& text) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "kobcfg: %s: %s\n", INPUT_NAME, std::strerror(errno));
            return false;
        }
        if (text.size() + static_cast<size_t>(n) > TEXT_LIMIT) {
            std::fprintf(stderr, "kobcfg: %s: more than %zu bytes; not a configuration text\n",
                         INPUT_NAME, TEXT_LIMIT);
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

void report_messages(const std::vector<TextMessage>& messages) {
    size_t shown = 0;
    for (const TextMessage& m : messages) {
        if (shown == MESSAGE_LIMIT) {
            std::fprintf(stderr, "%s: %zu more messages not shown\n", INPUT_NAME,
                         messages.size() - shown);
            break;
        }
        // The text quotes what it was given: nothing of it may reach the terminal as a control.
        std::fprintf(stderr, "%s:%d: %s%s\n", INPUT_NAME, m.line,
                     m.error ? "" : "warning: ", printable(m.text).c_str());
        ++shown;
    }
}

// Loads the configuration of file (none: the KOB.CFG the program would load) for --dump and
// --card, or says why it does not load.
bool load_for_output(const char* file, ConfigRecord& record) {
    use_config_file(file);
    int host_error;
    load(record, host_error);
    if (error_number == 0)
        return true;
    std::fprintf(stderr, "kobcfg: %s does not load: %s\n", file_name().c_str(),
                 load_failure(host_error).c_str());
    return false;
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

int run_dump(const char* file) {
    static ConfigRecord record;
    if (!load_for_output(file, record))
        return 1;
    return write_output(dump_config(record));
}

int run_card(const char* file) {
    static ConfigRecord record;
    if (!load_for_output(file, record))
        return 1;
    return write_output(card_html(record, absolute_name(config_used_host_path()), card_date()));
}

int run_restore(const char* file) {
    if (isatty(STDIN_FILENO))
        std::fputs("kobcfg: reading the configuration text from the terminal; end it with "
                   "Ctrl+D\n",
                   stderr);
    std::string text;
    if (!read_input(text))
        return 1;
    use_config_file(file);
    int host_error;
    load(current_config, host_error);
    const bool refused = error_number != 0 && !no_such_file(error_number);
    if (error_number != 0) {
        if (const char* not_a_file = no_such_file(error_number) ? not_a_file_reason() : nullptr) {
            std::fprintf(stderr, "kobcfg: %s not saved: %s\n", file_name().c_str(), not_a_file);
            return 1;
        }
        if (refused)
            std::fprintf(stderr,
                         "kobcfg: warning: %s does not load (%s); what the text leaves out "
                         "takes the defaults\n",
                         file_name().c_str(), load_failure(host_error).c_str());
        std::memcpy(&current_config, &DEFAULT_CONFIG, CONFIG_RECORD_SIZE);
    }
    std::vector<TextMessage> messages;
    const bool ok = restore_config(text, current_config, messages);
    report_messages(messages);
    if (!ok) {
        report_line("kobcfg: nothing saved");
        return 1;
    }
    const RunOutcome outcome = save_with_outcome();
    const std::string used = config_used_host_path();
    report_outcome(outcome, config_last_backup(), used, absolute_name(used));
    return outcome.save == SaveOutcome::saved ? 0 : 1;
}
