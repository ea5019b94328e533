// The buffered stream on real files: block reads decided by the size the search gave, block
// writes at a full buffer and at close, and what follows a failure.
#include <gtest/gtest.h>

#include "config_file/file_stream.h"
#include "platform/dos_files.h"
#include "program/errors.h"
#include "support/config_files.h"

namespace fs = std::filesystem;

namespace {

using FileStreamTest = FileTest;

// The term i / 256 keeps the blocks apart. With i * 7 alone the bytes would repeat every 256, and
// a 2048-byte block read twice or skipped would go unnoticed. With it, byte 2048 is 8 where byte 0
// is 0.
Bytes pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

// Counts calls to the DOS service, not to stream_get: 2049 bytes taken one at a time make two
// reads.
int reads() {
    return dos_calls(DosService::read);
}
int writes() {
    return dos_calls(DosService::write);
}

TEST_F(FileStreamTest, AFileIsReadInBlocksUpToTheSizeItsEntryGave) {
    struct SizeCase {
        size_t size;
        int reads;
    };
    // The buffer holds 2048 bytes, so 3421 takes one full block and one of 1373, and an empty file
    // is never read at all.
    for (SizeCase c : {SizeCase{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {3421, 2}}) {
        SCOPED_TRACE(c.size);
        const Bytes bytes = pattern(c.size);
        write_file("DATA", bytes);
        dos_reset_calls();
        FileStream* stream = stream_open("DATA", STREAM_READ);
        ASSERT_NE(stream, nullptr);
        // The round before ended with ERR_END_OF_FILE in error_number. It must be 0 again here,
        // because the loop below takes any other value for a failure.
        EXPECT_EQ(error_number, 0);
        Bytes got;
        for (size_t i = 0; i < c.size; ++i) {
            got.push_back(static_cast<uint8_t>(stream_get(stream)));
            // stream_get returns 1 at the end of the file and also for a byte of value 1, so only
            // error_number tells the two apart.
            ASSERT_EQ(error_number, 0);
        }
        EXPECT_EQ(got, bytes);
        // The end is known without asking the file, and stays.
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(stream_get(stream), 1);
            EXPECT_EQ(error_number, ERR_END_OF_FILE);
        }
        EXPECT_EQ(reads(), c.reads);
        // Reading past the end is remembered by the stream, and closing it returns that code
        // instead of 0.
        EXPECT_EQ(stream_close(stream), ERR_END_OF_FILE);
    }
}

TEST_F(FileStreamTest, OpeningForReadStoresTheSearchCode) {
    fs::create_directory("FOLDER");
    // These are the codes of dos_find_first, not the numbers dos_open stores: a missing folder is
    // 3 here where dos_open gives 2, and a folder is 18 where dos_open gives 5.
    for (auto [path, code] : {std::pair{"MISSING", 2}, {"NOWHERE\\KOB.CFG", 3}, {"FOLDER", 18}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(stream_open(path, STREAM_READ), nullptr);
        EXPECT_EQ(error_number, code);
    }
    // A failed search ends the attempt before any file is opened.
    EXPECT_EQ(dos_calls(DosService::open), 0);
    EXPECT_EQ(stream_close(nullptr), 0);
}

TEST_F(FileStreamTest, AFileShorterThanItsEntrySaidGivesNoData) {
    write_file("DATA", pattern(3000));
    FileStream* stream = stream_open("DATA", STREAM_READ);
    ASSERT_NE(stream, nullptr);
    fs::resize_file("DATA", 100); // shrinks between the search and the read
    // The entry promised a full block of 2048, but only 100 bytes arrive. The short block counts
    // as the end, and not even those 100 bytes are delivered.
    EXPECT_EQ(stream_get(stream), 1);
    EXPECT_EQ(error_number, ERR_END_OF_FILE);
    EXPECT_EQ(stream_get(stream), 1);
    EXPECT_EQ(error_number, ERR_END_OF_FILE);
    EXPECT_EQ(reads(), 1);
    stream_close(stream);
}

TEST_F(FileStreamTest, AFailedReadEndsTheStream) {
    write_file("DATA", pattern(3000));
    FileStream* stream = stream_open("DATA", STREAM_READ);
    ASSERT_NE(stream, nullptr);
    // Only the second read fails, so the first 2048 bytes still arrive and byte 2049 is the one
    // that meets the error.
    dos_inject_fault({DosService::read, 2, EIO, 0});
    for (int i = 0; i < 2048; ++i)
        stream_get(stream);
    ASSERT_EQ(error_number, 0);
    EXPECT_EQ(stream_get(stream), 1);
    EXPECT_EQ(error_number, 40);
    // Cleared so that the next check sees what the second call stores and not the 40 left by the
    // first.
    error_number = 0;
    EXPECT_EQ(stream_get(stream), 1); // nothing unread is delivered afterwards
    EXPECT_EQ(error_number, ERR_END_OF_FILE);
    stream_close(stream);
}

TEST_F(FileStreamTest, AWriteStreamWritesAFullBufferAndTheRestAtClose) {
    struct PutCase {
        size_t puts;
        int writes_before_close;
        int writes;
    };
    // A full buffer is written only when one more byte needs room: 2048 puts write nothing until
    // the close, while 2049 write one block and leave a single byte for the close.
    for (PutCase c : {PutCase{0, 0, 0}, {1, 0, 1}, {2048, 0, 1}, {2049, 1, 2}, {3421, 1, 2}}) {
        SCOPED_TRACE(c.puts);
        // The old file is longer than any of the new ones, so a tail left over from it would show
        // in the last comparison.
        write_file("DATA", pattern(5000));
        dos_reset_calls();
        FileStream* stream = stream_open("DATA", STREAM_REPLACE);
        ASSERT_NE(stream, nullptr);
        const Bytes bytes = pattern(c.puts);
        for (uint8_t byte : bytes)
            stream_put(stream, byte);
        EXPECT_EQ(writes(), c.writes_before_close);
        EXPECT_EQ(read_file("DATA"), pattern(5000)); // the old file until the close
        EXPECT_EQ(stream_close(stream), 0);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(read_file("DATA"), bytes);
    }
}

TEST_F(FileStreamTest, AfterAFailedWriteNothingMoreIsWrittenOrStored) {
    struct WriteFault {
        DosFault fault;
        int16_t number;
    };
    // A failing write, and a full disk that takes part of the block and reports nothing.
    for (WriteFault f : {WriteFault{{DosService::write, 1, EIO, 0}, 40},
                         WriteFault{{DosService::write, 1, 0, 1000}, 40}}) {
        dos_reset_calls();
        FileStream* stream = stream_open("DATA", STREAM_REPLACE);
        ASSERT_NE(stream, nullptr);
        dos_inject_fault(f.fault);
        // The first 2048 bytes only fill the buffer, and byte 2049 forces the write that meets the
        // fault. In the second case 1000 of 2048 bytes are taken with no host error, so the stream
        // itself must compare the counts to arrive at 40.
        for (int i = 0; i < 2049; ++i)
            stream_put(stream, 'a');
        EXPECT_EQ(error_number, f.number);
        EXPECT_EQ(stream->current, stream->end); // the buffer kept, the byte dropped
        stream_put(stream, 'b');
        EXPECT_EQ(stream_close(stream), f.number);
        // Neither the further put nor the close tries the block again.
        EXPECT_EQ(writes(), 1);
        EXPECT_TRUE(folder_names(".").empty()); // nothing made
    }
}

TEST_F(FileStreamTest, AReplacingStreamLeavesTheOldFileUntilItClosesWell) {
    write_file("DATA", pattern(10));
    FileStream* stream = stream_open("DATA", STREAM_REPLACE);
    ASSERT_NE(stream, nullptr);
    for (uint8_t byte : pattern(3000))
        stream_put(stream, byte);
    EXPECT_EQ(read_file("DATA"), pattern(10));
    EXPECT_EQ(stream_close(stream), 0);
    EXPECT_EQ(read_file("DATA"), pattern(3000));
    // The contents alone could not show that the close had the new data committed to disk, so the
    // call is counted.
    EXPECT_EQ(dos_calls(DosService::commit), 1);
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"DATA"});
}

} // namespace
