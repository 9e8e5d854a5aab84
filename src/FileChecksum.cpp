/*
 * Opens files as stdio streams through fopencookie so that every byte written or read passes into
 * an XXH3 64-bit hash. On close, the digest (16 lowercase hex digits), the last byte and whether
 * end of file was seen go into the caller's TStreamSum. Seeking is refused except to ask the
 * position, so the sum covers the stream once and in order. ReadToEnd drains a read stream so the
 * sum covers the whole file before fclose.
 */
#include "FileChecksum.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>

namespace {

// Zero-padded to exactly 16 lowercase hex digits, the form IsChecksumText accepts.
std::string Hex(XXH64_hash_t h) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

// The state of a summed stream: its file and the sum of what passed.
struct SummedStream {
    int fd = -1;
    XXH3_state_t* state = nullptr;
    TStreamSum* sum = nullptr;
    unsigned long long position = 0;
    // The final byte passed, or EOF while nothing has passed yet.
    int last = EOF;
    // Set once a read of a nonzero size returned 0 bytes, that is, end of file was reached.
    bool end = false;

    void Pass(const char* data, size_t n) {
        if (n == 0) return;
        XXH3_64bits_update(state, data, n);
        position += n;
        last = (unsigned char)data[n - 1];
    }
};

// A short count (0 when nothing was written) marks the stream failed; errno
// says why.
ssize_t WriteSummed(void* cookie, const char* buf, size_t size) {
    SummedStream& s = *static_cast<SummedStream*>(cookie);
    size_t done = 0;
    while (done < size) {
        // EINTR retries; a partial write goes on from where it stopped, and only bytes actually
        // written are hashed.
        const ssize_t n = write(s.fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            break;
        }
        s.Pass(buf + done, (size_t)n);
        done += (size_t)n;
    }
    return (ssize_t)done;
}

ssize_t ReadSummed(void* cookie, char* buf, size_t size) {
    SummedStream& s = *static_cast<SummedStream*>(cookie);
    ssize_t n;
    do n = read(s.fd, buf, size);
    while (n < 0 && errno == EINTR);
    if (n > 0) s.Pass(buf, (size_t)n);
    // A request of zero bytes also returns 0 but is not end of file.
    if (n == 0 && size > 0) s.end = true;
    return n;
}

// Only the position can be asked for: every byte passes the sum once, in order.
int SeekSummed(void* cookie, off64_t* offset, int whence) {
    const SummedStream& s = *static_cast<SummedStream*>(cookie);
    if (whence == SEEK_CUR && *offset == 0) {
        *offset = (off64_t)s.position;
        return 0;
    }
    errno = ESPIPE;
    return -1;
}

int CloseSummed(void* cookie) {
    SummedStream* s = static_cast<SummedStream*>(cookie);
    const int rc = close(s->fd);
    // Saved because freeing the state and deleting the stream may change errno; fclose's caller
    // then sees close's error.
    const int err = errno;
    if (s->sum != nullptr) {
        s->sum->checksum = Hex(XXH3_64bits_digest(s->state));
        s->sum->last = s->last;
        s->sum->end = s->end;
    }
    XXH3_freeState(s->state);
    delete s;
    errno = err;
    return rc;
}

}  // namespace

std::string ChecksumOf(const char* data, size_t size) { return Hex(XXH3_64bits(data, size)); }

bool IsChecksumText(const std::string& text) {
    if (text.size() != 16) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

FILE* OpenSummed(const std::string& path, const char* mode, TStreamSum* sum) {
    const bool writing = mode != nullptr && mode[0] == 'w';
    if (mode == nullptr || (!writing && mode[0] != 'r')) {
        errno = EINVAL;
        return nullptr;
    }
    // Reset before anything can fail, so a failed open leaves an empty sum rather than an earlier
    // one.
    if (sum != nullptr) *sum = TStreamSum();
    SummedStream* s = new SummedStream;
    s->sum = sum;
    s->state = XXH3_createState();
    if (s->state == nullptr || XXH3_64bits_reset(s->state) != XXH_OK) {
        XXH3_freeState(s->state);
        delete s;
        errno = ENOMEM;
        return nullptr;
    }
    s->fd = writing ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                    : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FILE* f = nullptr;
    if (s->fd >= 0) {
        cookie_io_functions_t io = {};
        if (writing)
            io.write = WriteSummed;
        else
            io.read = ReadSummed;
        io.seek = SeekSummed;
        io.close = CloseSummed;
        f = fopencookie(s, writing ? "w" : "r", io);
        if (f != nullptr) return f;
    }
    // Keeps the errno of the failed open or fopencookie across the cleanup.
    const int err = errno;
    if (s->fd >= 0) close(s->fd);
    XXH3_freeState(s->state);
    delete s;
    errno = err;
    return nullptr;
}

bool ReadToEnd(FILE* f) {
    char block[65536];
    // Stops at the first short read, at end of file or on error; ferror tells which.
    while (fread(block, 1, sizeof block, f) == sizeof block) {
    }
    return !ferror(f);
}
