#pragma once

#include "KRNeural/Error.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kr::neural {

// Configs and shard indexes are kilobytes; a file larger than this is not one.
inline constexpr std::size_t maxSmallFileBytes = 64u << 20;

// The whole of a small model file (a config or an index). A file that cannot
// be opened, is not a regular file (a FIFO, a device, a folder) or is larger
// than `maxBytes` is a NeuralError naming it. The file is opened without
// waiting, so a FIFO in its place is refused instead of blocking the loader.
inline std::string readWholeFile(const std::filesystem::path& path,
                                 std::size_t maxBytes = maxSmallFileBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw NeuralError("cannot read " + path.string() + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw NeuralError("not a regular file: " + path.string());
    if (static_cast<std::size_t>(st.st_size) > maxBytes)
        throw NeuralError(path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw NeuralError("cannot read " + path.string() + ": " + std::strerror(errno));
        if (n == 0)
            break; // shrunk while read: what is there
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

} // namespace kr::neural
