#include "state_file.h"

#include <fstream>
#include <iterator>

bool readStateFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read state file " + path;
        return false;
    }
    std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (content.size() != kStateBytes) {
        *error = path + " is not a saved state (" + std::to_string(content.size()) +
                 " bytes, expected " + std::to_string(kStateBytes) + ")";
        return false;
    }
    *bytes = std::move(content);
    return true;
}

bool writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        *error = "cannot write state file " + path;
        return false;
    }
    return true;
}
