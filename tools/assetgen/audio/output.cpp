/*
 * Wraps folder creation and whole-buffer file writes so that any failure surfaces as
 * std::runtime_error carrying the path and a reason.
 */
#include "audio/output.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace assetgen::audio_out {

void MakeFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create folder " + dir.string() + ": " + ec.message());
    // Runs even when ec is clear, because a file already at dir can leave no error from
    // create_directories while dir is still not a folder.
    if (!std::filesystem::is_directory(dir, ec))
        throw std::runtime_error("cannot create folder " + dir.string() +
                                 ": a file of that name is in the way");
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write failure shows in the stream state checked below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string() + ": write failed");
}

} // namespace assetgen::audio_out
