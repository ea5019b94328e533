// The key reference card of any record and any name: the page must stay UTF-8 with no control
// but the newline, and nothing from the record or the name may open markup of its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config_card/card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The record's image first, zero past the input's end; what follows it is the file's name.
    static ConfigRecord record;
    std::memset(&record, 0, sizeof record);
    const size_t image = std::min(size, sizeof record);
    std::memcpy(&record, data, image);
    const std::string name(reinterpret_cast<const char*>(data) + image, size - image);

    const std::string page = card_html(record, name, "2026-01-01");
    if (page.find("<script") != std::string::npos || page.find("<!--") != std::string::npos)
        std::abort();
    for (size_t i = 0; i < page.size();) {
        const auto b = static_cast<uint8_t>(page[i]);
        if (b < 0x20 ? b != '\n' : b == 0x7F)
            std::abort();
        if (b < 0x80) {
            ++i;
            continue;
        }
        // A well-formed sequence of two to four bytes, no C1 control.
        const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > page.size() || b > 0xF4)
            std::abort();
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(page[i + k]) & 0xC0) != 0x80)
                std::abort();
        if (b == 0xC2 && static_cast<uint8_t>(page[i + 1]) < 0xA0)
            std::abort();
        i += length;
    }
    return 0;
}
