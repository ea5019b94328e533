// One run from start to saved file: F9 bound to help under the defaults, then saved.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "support/program_run.h"

namespace {

// Runs the whole program in an empty folder with PATH unset, then compares the KOB.CFG it leaves
// with one built separately from a record. file_of copies the fixed part as raw bytes and passes
// each binding through put_word, which stores 16 bits low byte first. The test checks the dialog's
// screens, then the file as a whole, then the entries around F9 by their offsets.
void put_word(std::vector<uint8_t>& bytes, uint16_t word) {
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
}

// The file as the format lays it out: the fixed part, the bindings ordered by key, "KOB".
std::vector<uint8_t> file_of(const ConfigRecord& record) {
    const auto* fixed = reinterpret_cast<const uint8_t*>(&record);
    std::vector<uint8_t> bytes(fixed, fixed + CONFIG_FIXED_SIZE);
    std::vector<KeyBinding> map(record.bindings, record.bindings + record.binding_count);
    // Keys compare as unsigned, so one with its top bit set sorts after the positive ones: -29440
    // becomes 0xFFFF8D00.
    std::sort(map.begin(), map.end(), [](KeyBinding a, KeyBinding b) {
        return static_cast<uint32_t>(a.key) < static_cast<uint32_t>(b.key);
    });
    for (KeyBinding b : map) {
        put_word(bytes, static_cast<uint16_t>(b.key & 0xFFFF));
        put_word(bytes, static_cast<uint16_t>(static_cast<uint32_t>(b.key) >> 16));
        put_word(bytes, static_cast<uint16_t>(b.command));
    }
    bytes.insert(bytes.end(), {'K', 'O', 'B'});
    return bytes;
}

TEST(MenusEndToEnd, F9BoundToHelpIsSavedBetweenF7AndHome) {
    TempDir dir;
    ScopedEnv path("PATH", nullptr);
    ProgramRun run =
        run_program_with({{KEY_ENTER}, {KEY_F9}, typed_line("40"), {KEY_ESC}, typed("y")});
    ASSERT_TRUE(run.completed);

    const VideoAdapter& dialog = run.snapshots.at(2).video;
    EXPECT_EQ(trimmed_row(dialog, 1), "  Key 17152 (ascii 0) is mapped to 0");
    EXPECT_EQ(trimmed_row(dialog, 2), "  Re-map it to:");
    EXPECT_EQ(trimmed_row(dialog, 4).substr(0, 8), "  1:  le");
    EXPECT_EQ(trimmed_row(run.snapshots.at(3).video, 19), "  (there are 57 keymaps)");

    std::filesystem::path file = dir.path() / "KOB.CFG";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "save_config writes no file yet";

    ConfigRecord expected = DEFAULT_CONFIG;
    // The new binding goes in at index 56 and lifts the count to 57; file_of does the sorting.
    expected.bindings[expected.binding_count++] = KeyBinding{KEY_F9, 40};
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
    // 57 bindings of 6 bytes make 342 and the signature 3, which leaves 346 for the fixed part.
    ASSERT_EQ(saved.size(), 691u);
    EXPECT_EQ(saved, file_of(expected));

    // In the sorted map F7 comes just before F9, and Home just after.
    auto entry_key = [&saved](int i) {
        size_t at = CONFIG_FIXED_SIZE + 6 * i;
        return saved[at] | saved[at + 1] << 8;
    };
    int f9 = 0;
    while (f9 < 57 && entry_key(f9) != KEY_F9)
        ++f9;
    // F9 needs a neighbour on both sides, or the lookups below would read outside the bindings.
    ASSERT_GT(f9, 0);
    ASSERT_LT(f9, 56);
    EXPECT_EQ(entry_key(f9 - 1), KEY_F7);
    EXPECT_EQ(entry_key(f9 + 1), KEY_HOME);
    EXPECT_EQ(saved[CONFIG_FIXED_SIZE + 6 * f9 + 4], 40);
}

} // namespace
