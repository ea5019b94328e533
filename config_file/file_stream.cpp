#include "config_file/file_stream.h"

#include <new>

#include "platform/dos_files.h"
#include "program/errors.h"

namespace {

// A write that stopped short with no failure reported: the disk is full. It counts as a write
// fault; no text fits it better.
constexpr int16_t ERR_WRITE_FAULT = 40;

// After a failed or short read the stream stays at its end and delivers nothing that was not read.
int16_t stop_reading(FileStream* stream) {
    stream->current = stream->end = stream->buffer;
    stream->remaining = 0;
    return 1;
}

} // namespace

FileStream* stream_open(const char* path, uint16_t mode, const DosFindBlock* found) {
    error_number = 0;
    auto* stream = new (std::nothrow) FileStream;
    if (stream == nullptr) {
        error_number = ERR_NO_MEMORY;
        return nullptr;
    }
    stream->mode = mode;
    stream->current = stream->end = stream->buffer;
    if (mode == STREAM_READ) {
        DosFindBlock entry{};
        if (found != nullptr)
            entry = *found;
        else
            error_number = dos_find_first(path, FIND_ATTRIBUTES, &entry);
        if (error_number == 0) {
            stream->remaining = entry.size;
            stream->handle = dos_open(path, &entry);
        }
    } else {
        stream->handle = dos_create_replacement(path, found);
        stream->end = stream->buffer + STREAM_BUFFER_SIZE;
    }
    if (error_number != 0 || stream->handle < 0) {
        delete stream;
        return nullptr;
    }
    return stream;
}

int16_t stream_refill(FileStream* stream) {
    uint32_t consumed = static_cast<uint32_t>(stream->current - stream->buffer);
    if (consumed >= stream->remaining) {
        error_number = ERR_END_OF_FILE;
        return 1;
    }
    stream->remaining -= consumed;
    uint16_t chunk = stream->remaining <= STREAM_BUFFER_SIZE
                         ? static_cast<uint16_t>(stream->remaining)
                         : static_cast<uint16_t>(STREAM_BUFFER_SIZE);
    stream->current = stream->buffer;
    stream->end = stream->buffer + chunk;
    int16_t count = dos_read(stream->handle, stream->buffer, chunk);
    if (count != chunk) {
        // Shorter than its directory entry said: the file changed under us. It ended early.
        if (error_number == 0)
            error_number = ERR_END_OF_FILE;
        return stop_reading(stream);
    }
    return *stream->current++;
}

int16_t stream_flush(FileStream* stream) {
    uint16_t count = static_cast<uint16_t>(stream->current - stream->buffer);
    if (count == 0 || error_number != 0)
        return error_number;
    int16_t written = dos_write(stream->handle, stream->buffer, count);
    if (written == count)
        stream->current = stream->buffer;
    else if (error_number == 0)
        error_number = ERR_WRITE_FAULT;
    return error_number;
}

int16_t stream_close(FileStream* stream) {
    if (stream == nullptr)
        return 0;
    if (stream->mode == STREAM_READ) {
        dos_close(stream->handle);
    } else {
        stream_flush(stream);
        if (error_number == 0 && dos_commit(stream->handle) == 0)
            dos_replace(stream->handle);
        else
            dos_discard(stream->handle);
    }
    delete stream;
    return error_number;
}
