#pragma once

#include <cstdint>
#include <optional>

namespace kr::detail {

// The data size a RIFF WAVE file's header declares, read with pread (the
// descriptor's position stays where it was); nothing when the file is not
// such a file or declares no usable size.
std::optional<uint64_t> declaredWAVDataBytes(int fd);

} // namespace kr::detail
