/*
 * Reads outside files whole into memory under a size limit and puts each refusal into words.
 * read_regular_file() opens and checks through open_regular_file(), hands the descriptor to
 * read_stream() and closes it itself. read_stream() leaves the descriptor open, so it also serves
 * one the caller owns.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string reason(int err) {
    switch (err) {
    case ENOENT: return "no such file";
    case EACCES: return "no permission to read it";
    case EISDIR: return "a directory, not a file";
    default: return std::strerror(err);
    }
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory, not a file";
    if (S_ISFIFO(mode)) return "a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return "not a regular file";
}

}  // namespace

int open_regular_file(const std::string& path, std::string& why) {
    if (path.empty()) {
        why = "no file name";
        return -1;
    }
    // O_NONBLOCK: opening a named pipe with no writer, or a serial line, returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = reason(errno);
        return -1;
    }
    // The type is asked of the open descriptor, not the path, so what is checked is the very file
    // that will be read.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = reason(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = kind_of(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// content is emptied first; on failure it keeps the blocks read before the trouble, so use it only
// when the result is true.
bool read_stream(int fd, size_t limit, std::string& content, std::string& why) {
    content.clear();
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::string("read error: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        // Tested before the append, so content never outgrows limit: with a limit of 10, 10 bytes
        // pass and 11 fail.
        if (content.size() + static_cast<size_t>(n) > limit) {
            why = "too large: more than " + std::to_string(limit) + " bytes";
            return false;
        }
        content.append(buf, static_cast<size_t>(n));
    }
}

bool read_regular_file(const std::string& path, size_t limit, std::string& content, std::string& why) {
    const int fd = open_regular_file(path, why);
    if (fd < 0) return false;
    const bool ok = read_stream(fd, limit, content, why);
    ::close(fd);
    return ok;
}

}  // namespace platform
