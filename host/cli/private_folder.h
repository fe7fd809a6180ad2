#pragma once

#include <memory>
#include <string>
#include <vector>

// A folder of this program's own for scratch files: made fresh under the temporary folder
// (TMPDIR) with a name no one can guess and no one else may enter, its files made there
// exclusively, never through a link. The folder and everything held in it are removed when the
// object goes, and by the handlers of the signals that end the program (signal_cleanup.h).
class PrivateFolder {
  public:
    // `prefix` starts the folder's name. Null and a one-line reason in *error when it cannot be
    // made.
    static std::unique_ptr<PrivateFolder> create(const std::string& prefix, std::string* error);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    // An open descriptor of the folder (for *at calls and a child's working folder).
    int fd() const { return fd_; }

    // Makes the file `name` (a plain name) there, new, and opens it for writing: the descriptor,
    // or -1 and the reason in *error.
    int createFile(const std::string& name, std::string* error);
    // Makes the file and writes all of `content` into it; false and the reason in *error.
    bool writeFile(const std::string& name, const std::string& content, std::string* error);
    // A file that another program is to make there, held for removal with the folder's own.
    bool expectFile(const std::string& name, std::string* error);
    // The whole content of one of its files, opened without following a link; false and the
    // reason in *error.
    bool readFile(const std::string& name, std::string* content, std::string* error) const;

  private:
    PrivateFolder() = default;
    bool hold(const std::string& name, std::string* error);
    std::string path_;
    int fd_ = -1;
    int folderSlot_ = -1;
    std::vector<std::pair<std::string, int>> files_;  // name, removal slot
};
