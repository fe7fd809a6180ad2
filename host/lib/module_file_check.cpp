/*
 * Judges from its headers whether a module file is complete and of a kind this program can load,
 * without mapping it. checkModuleFile confirms a regular file, chooses the ELF or PE check by the
 * leading bytes, and then applies the platform's own restriction. Both checks test ranges against
 * the file's real size before relying on them. The first problem found is returned as text, and an
 * empty string means that none was found.
 */
#include "host/lib/module_file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qbhost {

namespace {

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool readAt(std::FILE* file, uint64_t offset, void* into, size_t size) {
    // The seek functions take a signed offset, so a larger value would turn negative in the cast.
    // Seeking past the end can succeed; the short read is what reveals it.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
#if defined(_WIN32)
    if (_fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) != 0) return false;
#else
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
    return std::fread(into, 1, size, file) == size;
}

uint64_t littleEndian(const uint8_t* at, size_t bytes) {
    uint64_t value = 0;
    // Runs from the last byte down, so the first byte ends up lowest: 4C 01 gives 0x14C. At most 8
    // bytes fit the result.
    for (size_t i = bytes; i-- > 0;) value = (value << 8) | at[i];
    return value;
}

// offset + length within size, without overflow.
bool inside(uint64_t offset, uint64_t length, uint64_t size) {
    // Subtracting after the first test avoids a sum that could wrap. With size 100 and offset 90,
    // a length of 10 passes and 20 does not.
    return offset <= size && length <= size - offset;
}

std::string checkElf(std::FILE* file, uint64_t size, const std::string& path) {
    uint8_t header[64] = {};
    if (!readAt(file, 0, header, sizeof header)) return path + " is too short for an ELF header";
    // Byte 4 is the ELF class, 1 for 32-bit and 2 for 64-bit; byte 5 is 1 for little-endian data.
    const bool wide = header[4] == 2;
    if ((header[4] != 1 && header[4] != 2) || header[5] != 1) {
        return path + " is not a little-endian ELF file";
    }
    // A library can only be loaded into a process of the same pointer width.
    if (wide != (sizeof(void*) == 8)) {
        return path + " is a " + (wide ? "64" : "32") + "-bit ELF file; this program is " +
               std::to_string(sizeof(void*) * 8) + "-bit";
    }
    const uint64_t type = littleEndian(header + 16, 2);
    if (type != 3) return path + " is not an ELF shared object";
    // Address and offset fields are 8 bytes wide in the 64-bit class and 4 in the other, so every
    // field from here on sits at a different place in each.
    const uint64_t programOffset = littleEndian(header + (wide ? 32 : 28), wide ? 8 : 4);
    const uint64_t sectionOffset = littleEndian(header + (wide ? 40 : 32), wide ? 8 : 4);
    const uint64_t programEntry = littleEndian(header + (wide ? 54 : 42), 2);
    const uint64_t programCount = littleEndian(header + (wide ? 56 : 44), 2);
    const uint64_t sectionEntry = littleEndian(header + (wide ? 58 : 46), 2);
    const uint64_t sectionCount = littleEndian(header + (wide ? 60 : 48), 2);
    const uint64_t expectedEntry = wide ? 56 : 32;
    // Requiring the exact entry size also protects the loop below, which reads that many bytes
    // into a 56-byte buffer. Count and size are 16-bit values, so their product cannot overflow.
    if (programCount == 0 || programEntry != expectedEntry ||
        !inside(programOffset, programCount * programEntry, size)) {
        return path + ": its program headers lie outside the file (" + std::to_string(size) +
               " bytes); the file is damaged or cut short";
    }
    // An offset of zero means the file has no section table, which is allowed because loading
    // relies on the program headers.
    if (sectionOffset != 0 && !inside(sectionOffset, sectionCount * sectionEntry, size)) {
        return path + ": its section headers lie outside the file (" + std::to_string(size) +
               " bytes); the file is damaged or cut short";
    }
    for (uint64_t i = 0; i < programCount; ++i) {
        uint8_t entry[56] = {};
        if (!readAt(file, programOffset + i * programEntry, entry,
                    static_cast<size_t>(programEntry))) {
            return path + ": cannot read program header " + std::to_string(i);
        }
        const uint64_t offset = littleEndian(entry + (wide ? 8 : 4), wide ? 8 : 4);
        // This is the size held in the file, not the size in memory, which may be larger where a
        // segment ends in zero-filled data.
        const uint64_t fileSize = littleEndian(entry + (wide ? 32 : 16), wide ? 8 : 4);
        if (!inside(offset, fileSize, size)) {
            return path + ": segment " + std::to_string(i) + " (bytes " + std::to_string(offset) +
                   " to " + std::to_string(offset + fileSize) +
                   ") lies beyond the end of the file (" + std::to_string(size) +
                   " bytes); the file is damaged or cut short";
        }
    }
    return "";
}

std::string checkPe(std::FILE* file, uint64_t size, const std::string& path) {
    uint8_t dos[64] = {};
    if (!readAt(file, 0, dos, sizeof dos)) return path + " is too short for a DOS header";
    // The DOS header stores the position of the PE header at 0x3C.
    const uint64_t peOffset = littleEndian(dos + 0x3C, 4);
    uint8_t pe[24] = {};
    if (!readAt(file, peOffset, pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0) {
        return path + " has no PE header inside the file; the file is damaged or cut short";
    }
    const uint64_t machine = littleEndian(pe + 4, 2);
    if (machine != 0x14C) return path + " is not a 32-bit x86 DLL";
    const uint64_t sections = littleEndian(pe + 6, 2);
    const uint64_t optionalSize = littleEndian(pe + 20, 2);
    // The section table follows the 4-byte signature, the 20-byte file header and the optional
    // header. A PE offset of 128 with an optional header of 224 bytes puts it at 128 + 24 + 224 =
    // 376.
    const uint64_t tableOffset = peOffset + sizeof pe + optionalSize;
    constexpr uint64_t kSectionEntry = 40;
    if (!inside(tableOffset, sections * kSectionEntry, size)) {
        return path + ": its section table lies outside the file (" + std::to_string(size) +
               " bytes); the file is damaged or cut short";
    }
    for (uint64_t i = 0; i < sections; ++i) {
        uint8_t entry[kSectionEntry] = {};
        if (!readAt(file, tableOffset + i * kSectionEntry, entry, sizeof entry)) {
            return path + ": cannot read section header " + std::to_string(i);
        }
        const uint64_t rawSize = littleEndian(entry + 16, 4);
        const uint64_t rawOffset = littleEndian(entry + 20, 4);
        // A section of uninitialised data has no bytes in the file, so its offset is not checked.
        if (rawSize != 0 && !inside(rawOffset, rawSize, size)) {
            return path + ": section " + std::to_string(i) + " (bytes " +
                   std::to_string(rawOffset) + " to " + std::to_string(rawOffset + rawSize) +
                   ") lies beyond the end of the file (" + std::to_string(size) +
                   " bytes); the file is damaged or cut short";
        }
    }
    return "";
}

}  // namespace

std::string checkModuleFile(const std::string& path) {
#if defined(_WIN32)
    struct _stat64 status {};
    if (_stat64(path.c_str(), &status) != 0) return "cannot load " + path + ": no such file";
    if ((status.st_mode & _S_IFMT) != _S_IFREG) return "cannot load " + path + ": not a file";
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "cannot load " + path + ": " + std::strerror(errno);
    }
    // Directories, pipes and devices are turned away before anything is opened; stat follows
    // symbolic links, so a link to a regular file passes.
    if (!S_ISREG(status.st_mode)) return "cannot load " + path + ": not a regular file";
#endif
    const auto size = static_cast<uint64_t>(status.st_size);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "cannot load " + path + ": cannot open it";
    uint8_t magic[4] = {};
    // Collects the outcome instead of returning at once, so that each path reaches the fclose
    // below.
    std::string problem;
    if (!readAt(file, 0, magic, sizeof magic)) {
        problem = path + " is too short to be a module";
    } else if (std::memcmp(magic,
                           "\x7F"
                           "ELF",
                           4) == 0) {
        problem = checkElf(file, size, path);
    } else if (magic[0] == 'M' && magic[1] == 'Z') {
        problem = checkPe(file, size, path);
    } else {
        problem = path + " is neither an ELF shared object nor a DLL";
    }
    std::fclose(file);
#if defined(_WIN32)
    // Both format checks are built on every platform, so a well-formed ELF file can get this far
    // on Windows and is refused here.
    if (problem.empty() && std::memcmp(magic, "MZ", 2) != 0) {
        problem = path + " is not a DLL";
    }
#else
    // A sound DLL is refused here on other platforms, while a damaged one keeps its more specific
    // message. The literal is split because E is a hex digit and would otherwise be read as part
    // of the \x7F escape.
    if (problem.empty() && std::memcmp(magic,
                                       "\x7F"
                                       "ELF",
                                       4) != 0) {
        problem = path + " is not an ELF shared object";
    }
#endif
    return problem;
}

}  // namespace qbhost
