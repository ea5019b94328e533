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
#include <unistd.h>
#include <vector>

#include "config_card/card.h"
#include "config_file/config_io.h"
#include "config_text/config_text.h"
#include "platform/dos_files.h"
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
// Past this many messages a text is not worth reading line by line.
constexpr size_t MESSAGE_LIMIT = 100;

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
    load_with_host_error(current_config, host_error);
    const bool refused = error_number != 0 && !no_such_file(error_number);
    if (error_number != 0) {
        if (const char* not_a_file = no_such_file(error_number) ? not_a_file_reason() : nullptr) {
            std::fprintf(stderr, "kobcfg: %s not saved: %s\n", used_file_name().c_str(),
                         not_a_file);
            return 1;
        }
        if (refused)
            std::fprintf(stderr,
                         "kobcfg: warning: %s does not load (%s); what the text leaves out "
                         "takes the defaults\n",
                         used_file_name().c_str(), load_failure(host_error).c_str());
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
