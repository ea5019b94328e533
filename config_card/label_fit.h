// Fitting a command's label into the room a key leaves for it: whole words on as many lines as
// there is room for, a long word squeezed a little, or else the label cut short for a footnote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct LabelRoom {
    int chars;          // characters a line holds at the font's own width
    int squeezed_chars; // characters a line holds squeezed as far as it may be
    int lines;
};

struct FittedLabel {
    std::vector<std::string> lines;
    bool cut; // the label did not fit: the last line ends in an ellipsis, the footnote follows
};

// The label on at most room.lines lines. When it is cut, the last line leaves room for
// footnote_chars characters after it (the footnote's number, in its smaller font).
FittedLabel fit_label(std::string_view label, const LabelRoom& room, int footnote_chars);

// The length of a line in characters, an ellipsis counting one.
int line_chars(std::string_view line);
