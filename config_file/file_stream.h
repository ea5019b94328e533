// A file moved one byte at a time through a 2048-byte buffer: a read stream fetches the file in
// blocks, a write stream writes a block when its buffer is full and at close. Failures travel in
// error_number, which callers test after every byte. A file is written only by replacing it:
// there is no stream that truncates a file at its open.
#pragma once

#include <cstdint>

constexpr int STREAM_BUFFER_SIZE = 2048;

constexpr uint16_t STREAM_READ = 1;
// Writes a fresh file beside the one named; a successful close puts it in the old one's place,
// anything less leaves the old one as it was.
constexpr uint16_t STREAM_REPLACE = 3;

struct FileStream {
    int16_t handle;
    uint16_t mode;
    uint32_t remaining; // read: file bytes from the first byte in the buffer to the end
    uint8_t* current;   // read: next byte to deliver; write: next free place
    uint8_t* end;       // read: past the last valid byte; write: past the buffer
    uint8_t buffer[STREAM_BUFFER_SIZE];
};

struct DosFindBlock;

// A new stream on path (at most 79 characters), or none; sets error_number. A read stream given
// the entry that a search just found for path does not search again; a replacing one given the
// entry fails unless the file is still that very file (dos_last_host_error() is ESTALE then).
FileStream* stream_open(const char* path, uint16_t mode, const DosFindBlock* found = nullptr);
// Returns error_number after closing; the stream is freed in every case. 0 for none.
int16_t stream_close(FileStream* stream);
// Called by stream_get and stream_put only, when the buffer is used up or full.
int16_t stream_refill(FileStream* stream);
int16_t stream_flush(FileStream* stream);

// The next byte, 0 to 255; at the end of the file or after a failure 1, with error_number
// telling which.
inline int16_t stream_get(FileStream* stream) {
    if (stream->current < stream->end)
        return *stream->current++;
    return stream_refill(stream);
}

// A byte that finds the buffer still full after a failed flush is dropped.
inline void stream_put(FileStream* stream, uint8_t byte) {
    if (stream->current >= stream->end)
        stream_flush(stream);
    if (stream->current < stream->end)
        *stream->current++ = byte;
}
