// Reading the values of the text form. Each reader gives the empty text and the value, or what
// is wrong with the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "program/config_record.h"

std::string_view trim(std::string_view text);
// The text before a comment.
std::string_view before_comment(std::string_view text);
// Equal with letters in any case.
bool same_words(std::string_view a, std::string_view b);
// What a message quotes of a text: its first EXCERPT_SIZE bytes or so, "..." where it goes on.
inline constexpr size_t EXCERPT_SIZE = 60;
std::string excerpt(std::string_view text);
// The excerpt in double quotes.
std::string quote(std::string_view text);
// A colour word as the text writes it: 0xHH, or 0xHHHH where its high byte is set.
std::string colour_number(uint16_t word);

// A decimal or 0x hexadecimal integer with an optional sign; hex tells which it was.
bool parse_integer(std::string_view text, long long& value, bool& hex);

// A 16-bit word: -32768 to 65535.
std::string read_word(std::string_view text, uint16_t& word);
// yes, no or a word.
std::string read_switch(std::string_view text, uint16_t& word);
// A word, or "fg on bg" with ", blinking" for bit 7.
std::string read_colour(std::string_view text, uint16_t& word);
// In double quotes with \", \\ and \xHH, then at most a comment; or bare up to a comment. Neither
// form takes a control character (C0 or DEL) as it stands.
std::string read_list(std::string_view text, std::string& bytes);
// NAME (WORD), NAME, or a number: hexadecimal is a BIOS word, sign-extended as the key map
// stores it, decimal the key code itself.
std::string read_key(std::string_view text, KeyCode& key);
// A number, or a command's label.
std::string read_command(std::string_view text, CommandNumber& command);
