// The page around the drawings: the settings, one drawing a layer, the table by command, the
// bindings no key shows, and the footer.
#include <cstdio>
#include <string>

#include "config_card/card.h"
#include "config_card/html_text.h"
#include "config_card/key_layers.h"
#include "config_card/keyboard_drawing.h"
#include "config_text/config_text.h"
#include "config_text/text_fields.h"
#include "platform/video.h"

namespace {

// Screen colours for the drawings; print turns them into black on white, all but the samples.
constexpr char STYLE[] = R"(
@page { size: landscape; margin: 10mm; }
html { background: #fff; color: #111; }
body { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; font-size: 11pt;
  margin: 1.5em auto; max-width: 1200px; padding: 0 1em; }
h1 { font-size: 1.5em; margin: 0 0 0.3em; }
h2 { font-size: 1.15em; margin: 1.2em 0 0.3em; }
h2 small { display: inline-block; max-width: 100%; overflow: hidden; text-overflow: ellipsis;
  white-space: nowrap; vertical-align: bottom; }
.source, code { overflow-wrap: anywhere; }
p.note { margin: 0.2em 0 0.6em; font-size: 0.9em; }
svg.keyboard { display: block; width: 100%; height: auto; }
svg.keyboard text { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; }
.key rect { fill: #fff; stroke: #555; stroke-width: 1; }
.key.bound rect { fill: #ffe8a3; stroke: #000; stroke-width: 1.6; }
.key.dead rect { fill: #e4e4e4; stroke: #999; stroke-dasharray: 3 2; }
.key.silent rect { fill: #c9ced6; }
.key.held rect { fill: #7d9cc9; }
text.name { fill: #333; }
.key.bound text.name { fill: #6b4c00; }
text.label, text.note-mark, text.note, text.caption { fill: #000; }
text.mark { fill: transparent; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #999; padding: 0.15em 0.5em; text-align: left; vertical-align: top; }
td.number { text-align: right; }
kbd { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; white-space: nowrap; }
.unbound, .nokey { color: #666; font-style: italic; }
dl.settings { display: grid; grid-template-columns: max-content auto; gap: 0.1em 1em; }
dl.settings dt { font-weight: bold; } dl.settings dd { margin: 0; }
.sample { display: inline-block; padding: 0.1em 0.6em; margin-right: 0.4em;
  font-family: "DejaVu Sans Mono", "Liberation Mono", monospace;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
footer { margin-top: 1.5em; font-size: 0.85em; color: #444; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  section.layer { break-before: page; break-inside: avoid; }
  section.commands { break-before: page; }
  svg.keyboard { max-height: 160mm; }
  .key rect, .key.bound rect, .key.dead rect, .key.silent rect, .key.held rect { fill: #fff; }
  .key.bound rect { stroke-width: 2; }
  .key.held rect { stroke-width: 2.5; }
  text.name, .key.bound text.name { fill: #000; }
  html, footer, .unbound, .nokey { color: #000; }
  tr { break-inside: avoid; }
}
)";

// The mask keeps the index within the 16 palette entries whatever the caller passes. "#", six hex
// digits and the closing zero fill the eight bytes exactly, so an entry above 0xFFFFFF would lose
// its last digits.
std::string rgb(int colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(VGA_PALETTE[colour & 0x0F]));
    return text;
}

// Anything but zero counts as yes, so a caller can pass a masked flag bit such as record.flags &
// WIDE_SCREEN as it is. The mask has to lie in the low 16 bits, or the narrowing to int16_t would
// drop it.
std::string yes_no(int16_t value) {
    return value != 0 ? "Yes" : "No";
}

// Zero and negative sizes both read as "Off"; only a positive size is printed as a number.
std::string size_text(int16_t value) {
    return value > 0 ? std::to_string(value) : "Off";
}

// The member pointer lets one table name the colour fields, so colour_sample needs no code of its
// own for each.
struct ColourItem {
    const char* name;
    int16_t ConfigRecord::*field;
};

// The order here is the order on the page. The names go into the HTML without escaping, so they
// must hold no markup characters.
constexpr ColourItem COLOURS[] = {
    {"Normal text", &ConfigRecord::color_normal},
    {"Message text", &ConfigRecord::color_message},
    {"Selected text", &ConfigRecord::color_selected},
    {"Folded text", &ConfigRecord::color_folded},
};

// The low byte is a text-mode attribute: bits 0 to 3 are the text colour, 4 to 6 the background
// and 7 the blinking. So 0x9E gives text colour 14 on background 1, blinking. The high byte is
// ignored. The colours are set inline because they come from the record, which the fixed style
// sheet cannot know.
std::string colour_sample(const ConfigRecord& record, const ColourItem& item) {
    const auto word = static_cast<uint16_t>(record.*item.field);
    std::string out = "<span class=\"sample\" style=\"color:" + rgb(word & 0x0F) +
                      ";background-color:" + rgb(word >> 4 & 0x07) + "\">" + item.name + "</span>";
    out += COLOUR_NAMES[word & 0x0F];
    out += " on ";
    out += COLOUR_NAMES[word >> 4 & 0x07];
    // Bit 7 is told in words only; the sample itself stays still. This is also why the background
    // is masked with 0x07 and not 0x0F.
    if ((word & 0x80) != 0)
        out += ", blinking";
    return out;
}

// Both texts go in as they are: html may hold tags, so the caller must already have escaped
// whatever comes from the record.
void put_row(std::string& out, const char* term, const std::string& html) {
    out += "<dt>";
    out += term;
    out += "</dt><dd>" + html + "</dd>\n";
}

void put_settings(std::string& out, const ConfigRecord& record) {
    out += "<section class=\"settings\"><h2>Settings</h2>\n<dl class=\"settings\">\n";
    std::string colours;
    for (const ColourItem& item : COLOURS)
        colours += "<div>" + colour_sample(record, item) + "</div>";
    put_row(out, "Colours", colours);
    put_row(out, "Screen",
            "wide (80 chars) " + yes_no(record.flags & WIDE_SCREEN) + ", tall (50 lines) " +
                yes_no(record.flags & TALL_SCREEN) + ", forced width " +
                size_text(record.force_width) + ", forced height " +
                size_text(record.force_height));
    // The entries refer to the lists inside the record and copy nothing, so they are good only
    // while the record lives.
    const struct {
        const char* term;
        const ExtensionList& list;
    } lists[] = {
        {"Binary mode files", record.binary_exts},
        {"Auto fold files", record.fold_exts},
        {"Auto indent on files", record.indent_exts},
        {"Word wrap on files", record.wrap_exts},
    };
    // html_list stops at the first zero byte or after EXTENSION_LIST_SIZE bytes, so a list that
    // fills its field needs no closing zero. It takes unsigned bytes, and those outside printable
    // ASCII come out as \xNN.
    for (const auto& item : lists)
        put_row(out, item.term,
                "<code>" +
                    html_list(reinterpret_cast<const uint8_t*>(item.list), EXTENSION_LIST_SIZE) +
                    "</code>");
    put_row(out, "Text",
            "word wrap at column " + std::to_string(record.wrap_column) + ", tab size " +
                std::to_string(record.tab_size) + ", case sensitive searches " +
                yes_no(record.case_sensitive) + ", strip spaces on save " +
                yes_no(record.strip_spaces) + ", print only ASCII characters " +
                yes_no(record.ascii_only_print));
    out += "</dl></section>\n";
}

// Indexed by layer, in step with CARD_LAYER_NAMES; layer 0 is the one without a modifier.
constexpr const char* LAYER_HEADINGS[CARD_LAYER_COUNT] = {"Keys alone", "Keys with Shift",
                                                          "Keys with Ctrl", "Keys with Alt"};

// source must arrive escaped, as card_html passes it; escaping it again here would show "&amp;" to
// the reader in place of "&".
void put_layer(std::string& out, const ConfigRecord& record, const KeyLayers& layers, int layer,
               const std::string& source) {
    out += "<section class=\"layer\" id=\"layer-";
    out += CARD_LAYER_NAMES[layer];
    out += "\"><h2>";
    out += LAYER_HEADINGS[layer];
    out += " <small>(" + source + ")</small></h2>\n";
    out += "<p class=\"note\">A key with a label runs that command; a dashed key gives no key "
           "word";
    // Layer 0 has no modifier to name, so there the sentence runs straight on to "so it cannot be
    // bound".
    if (layer != 0)
        out += std::string(" with ") + CARD_LAYER_NAMES[layer];
    out += ", so it cannot be bound; the shaded keys give none of their own.</p>\n";
    out += keyboard_svg(record, layers, layer);
    out += "\n</section>\n";
}

// The name of a binding's key for the tables: the keystroke's name where a key gives the word,
// else the word as the dump writes it.
std::string key_html(KeyCode key) {
    // dump_key wants a place for its note; the card has no use for the note and drops it.
    std::string note;
    const std::string spec = dump_key(key, note);
    char name[PC_KEY_NAME_SIZE];
    // The order matters: the key is narrowed to 16 bits only after is_key_word has accepted it,
    // and name is read only when pc_word_name has reported success.
    if (is_key_word(key) && pc_word_name(static_cast<uint16_t>(key), name))
        return "<kbd>" + html_escape(name) + "</kbd>";
    return "<kbd class=\"nokey\">" + html_escape(spec) + "</kbd>";
}

// Writes two tables from the same bindings: first each command with its keys, then the bindings
// that binding_note does not report as shown. A binding can be in both, such as one whose word no
// PC key gives: the first table lists it in the dump's spelling, the second says why.
void put_commands(std::string& out, const ConfigRecord& record) {
    // The count comes from the record and may be out of range: a negative one is taken as zero,
    // and both loops also stop at MAX_BINDINGS, so neither reads past the array.
    const int count = record.binding_count < 0 ? 0 : record.binding_count;
    out += "<section class=\"commands\"><h2>By command</h2>\n<table class=\"commands\">"
           "<thead><tr><th>No.</th><th>Command</th><th>Keys</th></tr></thead>\n<tbody>\n";
    // Commands count from 1, since 0 in a binding means unbound. COMMAND_LABELS is indexed by the
    // number itself, without subtracting one.
    for (int command = 1; command <= COMMAND_COUNT; ++command) {
        std::string keys;
        for (int i = 0; i < count && i < MAX_BINDINGS; ++i) {
            const KeyBinding& binding = record.bindings[i];
            // Only the first binding of a key counts. If entries 2 and 6 hold the same key,
            // first_binding gives 2 for both, so entry 6 is passed over here even when it names
            // another command.
            if (binding.command != command || first_binding(record, binding.key) != i)
                continue;
            if (!keys.empty())
                keys += ' ';
            keys += key_html(binding.key);
        }
        out += "<tr><td class=\"number\">" + std::to_string(command) + "</td><td>" +
               html_escape(COMMAND_LABELS[command]) + "</td><td>" +
               (keys.empty() ? "<span class=\"unbound\">unbound</span>" : keys) + "</td></tr>\n";
    }
    out += "</tbody></table>\n";

    // The rows are gathered first so that the heading and table appear only when there is
    // something to list.
    std::string rows;
    for (int i = 0; i < count && i < MAX_BINDINGS; ++i) {
        const KeyBinding& binding = record.bindings[i];
        // Each case below either sets this or skips the binding. A new BindingNote value needs a
        // case too, because appending a null pointer to the row is undefined.
        const char* why = nullptr;
        switch (binding_note(record, i)) {
        case BindingNote::shown:
            continue;
        case BindingNote::no_key:
            why = "no PC key gives this word";
            break;
        case BindingNote::not_a_word:
            why = "not a key word: a key code the keyboard never gives";
            break;
        case BindingNote::no_command:
            why = binding.command == 0 ? "unbound" : "no such command";
            break;
        case BindingNote::bound_again:
            why = "bound again: the menus show the first binding";
            break;
        }
        // This guards the label lookup: a binding may hold 0, a negative number or one above
        // COMMAND_COUNT, and its row then shows the number with an empty command cell.
        const bool known = binding.command >= 1 && binding.command <= COMMAND_COUNT;
        // Entries are numbered from 1 for the reader, so bindings[0] is entry 1.
        rows += "<tr><td class=\"number\">" + std::to_string(i + 1) + "</td><td>" +
                key_html(binding.key) + "</td><td class=\"number\">" +
                std::to_string(binding.command) + "</td><td>" +
                (known ? html_escape(COMMAND_LABELS[binding.command]) : "") + "</td><td>" + why +
                "</td></tr>\n";
    }
    if (!rows.empty())
        out += "<h2>Bindings no key shows</h2>\n<table class=\"others\"><thead><tr><th>Entry</th>"
               "<th>Key</th><th>No.</th><th>Command</th><th>Why</th></tr></thead>\n<tbody>\n" +
               rows + "</tbody></table>\n";
    out += "</section>\n";
}

} // namespace

// Builds the page in one string, in reading order: head, settings, the layers in use, the command
// tables, the footer. The helpers append to that string, so the order of the calls is the order on
// the page, and the sections they open are closed by themselves.
std::string card_html(const ConfigRecord& record, const std::string& source,
                      const std::string& date) {
    // Escaped once, then used in the title, the header, the layer headings and the footer.
    // html_name leaves well-formed UTF-8 as it is, which relies on the charset declared in the
    // head.
    const std::string source_html = html_name(source);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Keys of the KOB editor: " +
                      source_html + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    out += "<header><h1>Keys of the KOB editor</h1><p class=\"note source\">" + source_html +
           "</p><p class=\"note\">One drawing for each modifier that a binding needs. With "
           "several modifiers held a key gives the word of Alt over Ctrl over Shift: "
           "Ctrl+Alt+F1 runs what Alt+F1 runs.</p></header>\n";
    put_settings(out, record);
    // Worked out once for all drawings; it also tells which layers have anything to show.
    const KeyLayers layers = key_layers(record);
    bool any = false;
    // A layer without use gets no drawing, so a record that binds no key with Alt, for instance,
    // need not spend a printed page on it.
    for (int layer = 0; layer < CARD_LAYER_COUNT; ++layer)
        if (layers.used[layer]) {
            put_layer(out, record, layers, layer, source_html);
            any = true;
        }
    // Without a single drawing this line stands in their place; the command tables still follow.
    if (!any)
        out += "<p class=\"note\">No key runs a command.</p>\n";
    put_commands(out, record);
    out +=
        "<footer class=\"source\">" + source_html + " &middot; " + html_name(date) + "</footer>\n";
    out += "</body>\n</html>\n";
    return out;
}
