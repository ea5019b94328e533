// Greedy word wrap, first at the font's own width, then with lines squeezed. Labels are ASCII.
#include "config_card/label_fit.h"

#include <algorithm>

namespace {

constexpr char ELLIPSIS[] = "\u2026";

// The label's words; with a width, a word longer than that is broken into pieces of it.
std::vector<std::string_view> words_of(std::string_view label, size_t width = 0) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < label.size()) {
        while (i < label.size() && label[i] == ' ')
            ++i;
        size_t end = i;
        while (end < label.size() && label[end] != ' ')
            ++end;
        for (size_t piece = i; piece < end; piece += width == 0 ? end - piece : width)
            words.push_back(
                label.substr(piece, std::min(end, width == 0 ? end : piece + width) - piece));
        i = end;
    }
    return words;
}

// Whole words on lines of at most width characters; false when a word is longer than that.
bool wrap(const std::vector<std::string_view>& words, size_t width,
          std::vector<std::string>& lines) {
    lines.clear();
    for (std::string_view word : words) {
        if (word.size() > width)
            return false;
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
            lines.back() += ' ';
            lines.back() += word;
        } else {
            lines.emplace_back(word);
        }
    }
    return true;
}

} // namespace

int line_chars(std::string_view line) {
    int chars = 0;
    for (unsigned char c : line)
        chars += (c & 0xC0) != 0x80; // each character counted once, by its first byte
    return chars;
}

FittedLabel fit_label(std::string_view label, const LabelRoom& room, int footnote_chars) {
    FittedLabel fitted{{}, false};
    if (room.lines < 1 || room.squeezed_chars < 1)
        return FittedLabel{{}, true};
    const auto lines = static_cast<size_t>(room.lines);
    for (int width : {room.chars, room.squeezed_chars})
        if (width > 0 && wrap(words_of(label), static_cast<size_t>(width), fitted.lines) &&
            fitted.lines.size() <= lines)
            return fitted;

    // Cut: the lines that fit, words broken where they must be, the last one shortened for
    // the ellipsis and the footnote's number.
    const auto width = static_cast<size_t>(room.squeezed_chars);
    wrap(words_of(label, width), width, fitted.lines);
    if (fitted.lines.size() > lines)
        fitted.lines.resize(lines);
    fitted.cut = true;
    std::string& last = fitted.lines.back();
    const int keep = std::max(0, room.squeezed_chars - footnote_chars - 1);
    if (static_cast<int>(last.size()) > keep)
        last.resize(static_cast<size_t>(keep));
    while (!last.empty() && last.back() == ' ')
        last.pop_back();
    last += ELLIPSIS;
    return fitted;
}
