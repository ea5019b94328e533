// What an exception that nobody catches says before the program aborts: its what() alone. The
// library's own handler would also demangle the exception's type, and its demangler is a tenth
// of the program's code, mapped at every start for a message that should never be seen.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

void say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

} // namespace

namespace __gnu_cxx {

// Replaces the library's handler of the same name, which std::terminate calls by default.
void __verbose_terminate_handler() {
    say("kobcfg: internal error: terminate called");
    if (std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            say(" after an exception: ");
            say(e.what());
        } catch (...) {
            say(" after an exception");
        }
    }
    say("\n");
    std::abort();
}

} // namespace __gnu_cxx
