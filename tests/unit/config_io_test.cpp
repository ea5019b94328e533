// Reading and writing KOB.CFG on real files: valid and damaged files, block counts, the sort,
// where the file is written, and a save that never loses the old file.
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "program/errors.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

using ConfigIo = FileTest;

// Takes the record's own memory as it stands. The tests can compare it with a file image because
// the record is laid out like the file up to the signature. size must not exceed the size of the
// record.
Bytes record_bytes(const ConfigRecord& record, size_t size) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(bytes, bytes + size);
}

// A record of a byte that no file holds, to see what a load stored.
ConfigRecord untouched() {
    // Its binding_count is negative too (0xA5A5 as a 16-bit number), so such a record must be
    // loaded before anything walks its bindings.
    ConfigRecord record;
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

// Each image is read twice, through the file by load_config and from memory by config_from_image.
// Both must fill the record with the same bytes.
TEST_F(ConfigIo, ValidFilesLoadWhole) {
    struct ValidCase {
        int bindings;
        size_t size;
        int reads;
    };
    // A file is 346 fixed bytes, 6 for each binding and 3 of signature: 57 bindings give 346 + 342
    // + 3 = 691. Only the full map of 512 needs a second read.
    for (ValidCase c : {ValidCase{0, 349, 1}, {1, 355, 1}, {57, 691, 1}, {512, 3421, 2}}) {
        SCOPED_TRACE(c.bindings);
        const Bytes image = config_image(record_with_bindings(c.bindings));
        ASSERT_EQ(image.size(), c.size);
        write_file("KOB.CFG", image);
        // The count starts again in each round, so the reads of earlier rounds do not add to this
        // one's.
        dos_reset_calls();
        ConfigRecord record = untouched();
        EXPECT_EQ(load_config(&record), &record);
        EXPECT_EQ(error_number, 0);
        // The last 3 bytes are left out because the signature is checked but has no place in the
        // record.
        EXPECT_EQ(record_bytes(record, c.size - 3), Bytes(image.begin(), image.end() - 3));
        EXPECT_EQ(dos_calls(DosService::read), c.reads); // the end probe reads nothing
        ConfigRecord from_input = untouched();
        EXPECT_EQ(config_from_image(image.data(), image.size(), from_input), 0);
        EXPECT_EQ(record_bytes(from_input, c.size - 3), Bytes(image.begin(), image.end() - 3));
    }
    // Given no record, a new one.
    ConfigRecord* fresh = load_config(nullptr);
    // The file is still the one of the loop's last round, with 512 bindings. That fills the map,
    // so the whole record can be compared below. The caller owns the new record and gives it back
    // with std::free.
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(error_number, 0);
    const ConfigRecord expected = record_with_bindings(512);
    EXPECT_EQ(std::memcmp(fresh, &expected, sizeof(ConfigRecord)), 0);
    std::free(fresh);
}

// Each case tells the error and how far the load got before it stopped. The fixed part is stored
// only once it is complete and its count is in range, and the signature is looked at last, when
// the bindings are already in the record.
TEST_F(ConfigIo, DamagedFilesAreRefused) {
    const ConfigRecord valid = record_with_bindings(56);
    const Bytes image = config_image(valid);
    const size_t body = image.size() - 3;
    // Makes a file that is wrong in its count alone: it is long enough for 513 bindings (346 +
    // 3078 + 3 = 3427 bytes) and ends in the signature. A refusal can then come neither from a
    // short file nor from a missing signature.
    auto with_count = [&](int16_t count) {
        Bytes bytes = config_image(record_with_bindings(512));
        std::memcpy(bytes.data() + 344, &count, sizeof count);
        bytes.resize(CONFIG_FIXED_SIZE + 513 * KEY_BINDING_SIZE + 3, 0);
        std::memcpy(bytes.data() + bytes.size() - 3, "KOB", 3);
        return bytes;
    };
    // Overwrites without the text's final NUL and never lengthens the image, so the text must fit
    // between at and the end. At body there is room for just the 3 bytes of the signature.
    auto edited = [&](size_t at, const char* text) {
        Bytes bytes = image;
        std::memcpy(bytes.data() + at, text, std::strlen(text));
        return bytes;
    };
    enum Stored { nothing, fixed_part, everything };
    struct DamageCase {
        const char* what;
        Bytes bytes;
        int16_t error;
        Stored stored;
    };
    // With 56 bindings the body is 682 bytes. A cut at 345 lacks one byte of the fixed part and a
    // cut at 681 one byte of the last binding, and both are an early end of file. From 682 bytes
    // on the data is complete, so a missing or partial signature is a bad format instead.
    const DamageCase cases[] = {
        {"empty", {}, ERR_END_OF_FILE, nothing},
        {"100 bytes", Bytes(image.begin(), image.begin() + 100), ERR_END_OF_FILE, nothing},
        {"ends in the fixed part", Bytes(image.begin(), image.begin() + 345), ERR_END_OF_FILE,
         nothing},
        {"ends in the bindings", Bytes(image.begin(), image.begin() + body - 1), ERR_END_OF_FILE,
         fixed_part},
        {"no signature", Bytes(image.begin(), image.begin() + body), ERR_BAD_FORMAT, everything},
        {"half a signature", Bytes(image.begin(), image.end() - 1), ERR_BAD_FORMAT, everything},
        {"wrong signature", edited(body, "KOC"), ERR_BAD_FORMAT, everything},
        {"lower-case signature", edited(body, "kob"), ERR_BAD_FORMAT, everything},
        {"a trailing byte",
         [&] {
             // The signature must be the very end of the file, so even a zero byte after it is
             // refused.
             Bytes b = image;
             b.push_back(0);
             return b;
         }(),
         ERR_BAD_FORMAT, everything},
        {"negative count", with_count(-1), ERR_BAD_FORMAT, nothing},
        {"513 bindings", with_count(513), ERR_BAD_FORMAT, nothing},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("KOB.CFG", c.bytes);
        ConfigRecord record = untouched();
        const ConfigRecord before = record;
        EXPECT_EQ(load_config(&record), nullptr);
        EXPECT_EQ(error_number, c.error);
        const size_t stored = c.stored == nothing ? 0 : c.stored == fixed_part ? 346 : body;
        EXPECT_EQ(record_bytes(record, stored), Bytes(image.begin(), image.begin() + stored));
        // Whatever the damage, the load may not touch the bytes beyond the 56 bindings.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&record) + body,
                              reinterpret_cast<const uint8_t*>(&before) + body,
                              sizeof record - body),
                  0);
        // With no record given there is no partial result to look at: the caller gets null and has
        // nothing to free.
        EXPECT_EQ(load_config(nullptr), nullptr);
        // The same bytes from standard input (--dump -) take the same checks.
        ConfigRecord from_input = untouched();
        EXPECT_EQ(config_from_image(c.bytes.data(), c.bytes.size(), from_input), c.error);
    }
}

// A missing file and a folder of that name give different errors, 2 and 18. Neither counts as a
// file found, and the record is not touched in either case.
TEST_F(ConfigIo, AMissingFileIsReportedByTheSearch) {
    ConfigRecord record = untouched();
    EXPECT_EQ(load_config(&record), nullptr);
    EXPECT_EQ(error_number, 2);
    fs::create_directory("KOB.CFG");
    EXPECT_EQ(load_config(&record), nullptr);
    EXPECT_EQ(error_number, 18);
    EXPECT_EQ(record_bytes(record, sizeof record), record_bytes(untouched(), sizeof record));
}

// The search has to get past a folder that does not exist and an empty entry between two
// semicolons before it reaches etc, and there it must match kob.cfg in lower case.
TEST_F(ConfigIo, TheFileIsFoundAlongPathWhateverItsCase) {
    fs::create_directory("etc");
    write_file("etc/kob.cfg", config_image(record_with_bindings(3)));
    ScopedEnv env("PATH", ("/nonexistent;;" + dos_form(dir.path() / "etc")).c_str());
    ConfigRecord record = untouched();
    EXPECT_EQ(load_config(&record), &record);
    EXPECT_EQ(error_number, 0);
    EXPECT_EQ(record.binding_count, 3);

    // And is written back there, under the name it has.
    current_config = record_with_bindings(4);
    EXPECT_EQ(save_config(), 0);
    // The expected image is made after the save, because save_config sorts the bindings of
    // current_config in place.
    EXPECT_EQ(read_file("etc/kob.cfg"), config_image(current_config));
    // One name in the folder shows that the save made no second file in upper case and left no
    // temporary one.
    EXPECT_EQ(folder_names("etc"), std::vector<std::string>{"kob.cfg"});
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"etc"});
}

// Goes through three states of the remembered place: still valid, outdated because another writer
// changed the file, and renewed by the program's own save.
TEST_F(ConfigIo, TheSaveWritesWhereTheLoadFoundTheFileUnlessItHasChangedSince) {
    fs::create_directory("etc");
    write_file("etc/KOB.CFG", config_image(record_with_bindings(3)));
    ScopedEnv env("PATH", dos_form(dir.path() / "etc").c_str());
    ASSERT_EQ(load_config(&current_config), &current_config);
    // A search now would find this one first; the save keeps to the file it loaded.
    write_file("KOB.CFG", config_image(record_with_bindings(1)));
    current_config = record_with_bindings(4);
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("etc/KOB.CFG"), config_image(current_config));
    EXPECT_EQ(read_file("KOB.CFG"), config_image(record_with_bindings(1)));

    // Changed since the load: the save looks again.
    fs::remove("KOB.CFG");
    ASSERT_EQ(load_config(&current_config), &current_config);
    // The file had 4 bindings after the save above and now has 2, so its size differs as well (373
    // bytes against 361) and the change does not hang on the time stamp alone.
    write_file("etc/KOB.CFG", config_image(record_with_bindings(2)));
    write_file("KOB.CFG", config_image(record_with_bindings(1)));
    current_config = record_with_bindings(5);
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("KOB.CFG"), config_image(current_config));
    EXPECT_EQ(read_file("etc/KOB.CFG"), config_image(record_with_bindings(2)));

    // A second save finds the file the first one wrote, at once.
    fs::remove("KOB.CFG");
    ASSERT_EQ(load_config(&current_config), &current_config);
    current_config = record_with_bindings(6);
    // This save changes the file that the load remembered. Unless it also remembers the new state,
    // the next save would take its own work for a foreign change.
    ASSERT_EQ(save_config(), 0);
    current_config = record_with_bindings(7);
    dos_reset_calls();
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("etc/KOB.CFG"), config_image(current_config));
    EXPECT_FALSE(fs::exists("KOB.CFG"));
    EXPECT_EQ(dos_calls(DosService::create_replacement), 1);
}

// config_host_path and load_config share the result of one search, as long as the file it found is
// still there unchanged.
TEST_F(ConfigIo, TheSearchThatNamesTheFileServesTheLoadThatFollows) {
    fs::create_directory("etc");
    write_file("etc/KOB.CFG", config_image(record_with_bindings(3)));
    ScopedEnv env("PATH", dos_form(dir.path() / "etc").c_str());
    EXPECT_EQ(config_host_path(), (dir.path() / "etc/KOB.CFG").string());
    dos_reset_calls();
    ASSERT_EQ(load_config(&current_config), &current_config);
    EXPECT_EQ(current_config.binding_count, 3);
    EXPECT_EQ(dos_calls(DosService::find_first), 1); // the file checked unchanged, not searched

    // Never past a change: the file it found has gone, so the load searches again.
    write_file("KOB.CFG", config_image(record_with_bindings(1)));
    EXPECT_EQ(config_host_path(), "KOB.CFG");
    // Without the check, the load would go for the remembered KOB.CFG and fail. Searching again
    // finds the file in etc, told by its 3 bindings.
    fs::remove("KOB.CFG");
    ASSERT_EQ(load_config(&current_config), &current_config);
    EXPECT_EQ(current_config.binding_count, 3);
}

// The keys are 32-bit signed numbers, and 0xFFFF8400 is negative. A signed sort would put the last
// two keys first.
TEST_F(ConfigIo, SavingSortsByUnsignedKeyAndWritesTheImage) {
    current_config = record_with_bindings(4);
    current_config.bindings[0] = {static_cast<KeyCode>(0xFFFF8400), 9}; // Ctrl+PgUp
    current_config.bindings[1] = {0x4300, 40};
    current_config.bindings[2] = {0x0E08, 23};
    current_config.bindings[3] = {static_cast<KeyCode>(0xFFFF8000), 7};
    EXPECT_EQ(save_config(), 0);
    const KeyCode sorted[] = {0x0E08, 0x4300, static_cast<KeyCode>(0xFFFF8000),
                              static_cast<KeyCode>(0xFFFF8400)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(current_config.bindings[i].key, sorted[i]) << i;
    // The command moves with its key: 9 started in the first binding and ends in the last.
    EXPECT_EQ(current_config.bindings[3].command, 9);
    EXPECT_EQ(read_file("KOB.CFG"), config_image(current_config));
    EXPECT_EQ(fs::file_size("KOB.CFG"), 349u + 4 * 6);

    // The high key is negative when signed and its low 16 bits are zero, so only a comparison of
    // all 32 bits as unsigned puts it above 0x4300. The third binding differs in its command alone
    // and must compare as equal.
    const KeyBinding low{0x4300, 1};
    const KeyBinding high{static_cast<KeyCode>(0xFFFF0000), 2};
    const KeyBinding same{0x4300, 3};
    EXPECT_EQ(compare_bindings(&low, &high), -1);
    EXPECT_EQ(compare_bindings(&high, &low), 1);
    EXPECT_EQ(compare_bindings(&low, &same), 0);
}

// Saves and loads at the edges of the map's size. The full map takes two writes, which the fault
// test below relies on to fail a save midway.
TEST_F(ConfigIo, SavedFilesLoadBackByteForByte) {
    struct SaveCase {
        int bindings;
        size_t size;
        int writes;
    };
    for (SaveCase c : {SaveCase{0, 349, 1}, {1, 355, 1}, {56, 685, 1}, {512, 3421, 2}}) {
        SCOPED_TRACE(c.bindings);
        current_config = record_with_bindings(c.bindings);
        dos_reset_calls();
        EXPECT_EQ(save_config(), 0);
        EXPECT_EQ(dos_calls(DosService::write), c.writes);
        EXPECT_EQ(fs::file_size("KOB.CFG"), c.size);
        ConfigRecord record = untouched();
        EXPECT_EQ(load_config(&record), &record);
        EXPECT_EQ(record_bytes(record, c.size - 3), record_bytes(current_config, c.size - 3));
    }
    // The defaults come back sorted, F7 before Home.
    current_config = DEFAULT_CONFIG;
    EXPECT_EQ(save_config(), 0);
    ConfigRecord record = untouched();
    load_config(&record);
    // Strictly less, so the check would also fail if the defaults bound a key twice.
    for (int i = 1; i < record.binding_count; ++i)
        EXPECT_LT(static_cast<uint32_t>(record.bindings[i - 1].key),
                  static_cast<uint32_t>(record.bindings[i].key));
}

TEST_F(ConfigIo, AReadOnlyFileIsNeitherWrittenNorLost) {
    const Bytes old = config_image(record_with_bindings(10));
    write_file("KOB.CFG", old);
    fs::permissions("KOB.CFG", fs::perms::owner_read | fs::perms::group_read);
    current_config = DEFAULT_CONFIG;
    EXPECT_EQ(save_config(), 5);
    EXPECT_STREQ(error_text(error_number), "Permission denied");
    EXPECT_EQ(read_file("KOB.CFG"), old);
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
}

// A plain rename onto KOB.CFG would put a new file in place of the link, with a mode of its own.
// The save has to replace the file the link leads to and carry its mode over.
TEST_F(ConfigIo, TheSavedFileKeepsItsModeAndALinkKeepsPointingAtIt) {
    fs::create_directory("shared");
    write_file("shared/KOB.CFG", config_image(record_with_bindings(10)));
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions("shared/KOB.CFG", mode);
    fs::create_symlink("shared/KOB.CFG", "KOB.CFG");
    current_config = DEFAULT_CONFIG;
    EXPECT_EQ(save_config(), 0);
    EXPECT_TRUE(fs::is_symlink("KOB.CFG"));
    EXPECT_EQ(read_file("shared/KOB.CFG"), config_image(current_config));
    EXPECT_EQ(fs::status("shared/KOB.CFG").permissions(), mode);
    EXPECT_EQ(folder_names("shared"), std::vector<std::string>{"KOB.CFG"});
}

TEST_F(ConfigIo, AFolderThatTakesNoNewFileIsWrittenInPlace) {
    fs::create_directory("locked");
    write_file("locked/KOB.CFG", config_image(record_with_bindings(10)));
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::current_path("locked");
    current_config = DEFAULT_CONFIG;
    EXPECT_EQ(save_config(), 0);
    EXPECT_EQ(read_file("KOB.CFG"), config_image(current_config));
    // The save did try for a replacement file first and wrote in place only when the folder
    // refused one.
    EXPECT_EQ(dos_calls(DosService::create_replacement), 1);
    // Where there is no file to write, nothing can be saved.
    fs::current_path(dir.path());
    fs::create_directory("empty");
    fs::permissions("empty", fs::perms::owner_read | fs::perms::owner_exec);
    fs::current_path("empty");
    EXPECT_EQ(save_config(), 5);
    EXPECT_TRUE(folder_names(".").empty());
    fs::current_path(dir.path());
}

TEST_F(ConfigIo, AFailedSaveLeavesTheOldFileAsItWasAndNothingBesideIt) {
    struct SaveFault {
        const char* what;
        DosFault fault;
        int16_t error;
    };
    // A fault names the service, the number of the call it hits, and either an error or, with
    // error 0, the bytes that still get through. Running out of file handles (EMFILE) ends the
    // save with error 4, unlike a folder that takes no new file, where the old file is written in
    // place.
    const SaveFault faults[] = {
        {"the first write fails", {DosService::write, 1, EIO, 0}, 40},
        {"a write fails midway", {DosService::write, 2, EIO, 0}, 40},
        {"the disk fills midway", {DosService::write, 2, 0, 100}, 40},
        {"the disk is full", {DosService::write, 1, ENOSPC, 0}, 40},
        {"no fresh file", {DosService::create_replacement, 1, EMFILE, 0}, 4},
        {"the sync fails", {DosService::commit, 1, EIO, 0}, 40},
        {"the close or rename fails", {DosService::replace, 1, EIO, 0}, 40},
    };
    const Bytes old = config_image(record_with_bindings(20));
    for (const SaveFault& f : faults) {
        SCOPED_TRACE(f.what);
        write_file("KOB.CFG", old);
        // Needs the full map: a smaller one goes out in a single write, and the faults on the
        // second write would never be hit.
        current_config = record_with_bindings(512);
        dos_inject_fault(f.fault);
        EXPECT_EQ(save_config(), f.error);
        EXPECT_EQ(read_file("KOB.CFG"), old);
        EXPECT_EQ(folder_names("."), std::vector<std::string>{"KOB.CFG"});
        // Faults are cleared at the end of each round, so that none is left over for the next one.
        dos_clear_faults();
    }
}

} // namespace
