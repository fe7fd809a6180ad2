/*
 * Loads a saved state from disk, accepting only a regular file of exactly the expected size. The
 * checks run from cheapest to last: type and size from the file's status, then the count of bytes
 * really read. The caller's buffer is assigned only on success, and each refusal sets the error
 * text.
 */
#include "host/cli/state_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool readStateFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    // The size is known before a byte is read: a folder, a device or a large file is refused
    // as it stands.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        *error = "cannot read state file " + path + ": " + std::strerror(errno);
        return false;
    }
    // Tested before opening, since opening a FIFO for reading can block.
    if ((status.st_mode & S_IFMT) != S_IFREG) {
        *error = "state file " + path + " is not a regular file";
        return false;
    }
    if (status.st_size != static_cast<off_t>(kStateBytes)) {
        *error = path + " is not a saved state (" +
                 std::to_string(static_cast<long long>(status.st_size)) + " bytes, expected " +
                 std::to_string(kStateBytes) + ")";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read state file " + path + ": " + std::strerror(errno);
        return false;
    }
    // One spare byte reveals growth since the size check: 11 read instead of 10.
    std::vector<uint8_t> content(kStateBytes + 1);
    const size_t got = std::fread(content.data(), 1, content.size(), file);
    std::fclose(file);
    if (got != kStateBytes) {
        *error = path + " is not a saved state (it changed while it was read)";
        return false;
    }
    content.resize(kStateBytes);
    *bytes = std::move(content);
    return true;
}
