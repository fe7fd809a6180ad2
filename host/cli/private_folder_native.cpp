/*
 * Makes a scratch folder under the system's temporary folder, and creates, writes and reads files
 * in it through a descriptor of the folder itself. A file's name is registered for removal before
 * the file is made, the folder's right after mkdtemp, and the registrations last until the
 * destructor has tried to delete everything. Failures come back as nullptr, false or -1 with a
 * message in `error`.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/cli/private_folder.h"
#include "host/cli/signal_cleanup.h"

namespace fs = std::filesystem;

std::unique_ptr<PrivateFolder> PrivateFolder::create(const std::string& prefix,
                                                     std::string* error) {
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    if (ec) {
        *error = "cannot make a scratch folder: no temporary folder (TMPDIR): " + ec.message();
        return nullptr;
    }
    // An absolute path keeps its meaning if the working directory changes later. mkdtemp replaces
    // the six X's in place, so `pattern` ends up as the folder's real name.
    std::string pattern = (fs::absolute(temporary, ec) / (prefix + "XXXXXX")).string();
    if (ec || pattern.size() > kLongestHeldPath) {
        *error = "cannot make a scratch folder in " + temporary.string() + ": the path is too long";
        return nullptr;
    }
    std::unique_ptr<PrivateFolder> folder(new PrivateFolder());
    {
        // Stop signals are held over both calls, so that none comes between making the folder and
        // registering it.
        const StopSignalsHeld held;
        if (mkdtemp(pattern.data()) == nullptr) {
            *error = "cannot make a scratch folder in " + temporary.string() + ": " +
                     std::strerror(errno);
            return nullptr;
        }
        folder->path_ = pattern;
        folder->folderSlot_ = holdForRemoval(pattern, true);
    }
    // From here a failure returns through the destructor, which deletes the folder because path_
    // is set.
    folder->fd_ = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder->fd_ < 0) {
        *error = "cannot open the scratch folder " + pattern + ": " + std::strerror(errno);
        return nullptr;
    }
    return folder;
}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) {
        // Everything in it, whoever made it; remove_all follows no link out of it.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Released last: while remove_all runs, the names are still registered.
    for (const auto& file : files_) releaseRemoval(file.second);
    releaseRemoval(folderSlot_);
}

bool PrivateFolder::hold(const std::string& name, std::string* error) {
    // The name is joined to path_ and given to openat, so "../x" or "a/b" would lead out of the
    // folder or below it.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        *error = "'" + name + "' is not a plain file name";
        return false;
    }
    const int slot = holdForRemoval(path_ + "/" + name);
    if (slot < 0) {
        *error = "cannot hold " + path_ + "/" + name + " for removal";
        return false;
    }
    files_.emplace_back(name, slot);
    return true;
}

int PrivateFolder::createFile(const std::string& name, std::string* error) {
    const StopSignalsHeld held;
    if (!hold(name, error)) return -1;
    // O_EXCL refuses a name that already exists instead of truncating the file. The caller closes
    // the returned descriptor.
    const int fd =
        openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) *error = "cannot make " + path_ + "/" + name + ": " + std::strerror(errno);
    return fd;
}

bool PrivateFolder::writeFile(const std::string& name, const std::string& content,
                              std::string* error) {
    const int fd = createFile(name, error);
    if (fd < 0) return false;
    const char* at = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t wrote = write(fd, at, left);
        if (wrote < 0 && errno == EINTR) continue;
        // A result of 0 sets no errno, so it is reported as a full disk. A short write, say 4 of
        // 10 bytes, moves on and leaves 6 for the next turn.
        if (wrote <= 0) {
            *error = "cannot write " + path_ + "/" + name + ": " +
                     std::strerror(wrote < 0 ? errno : ENOSPC);
            close(fd);
            return false;
        }
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    // Some file systems report a failed write only at close.
    if (close(fd) != 0) {
        *error = "cannot write " + path_ + "/" + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PrivateFolder::expectFile(const std::string& name, std::string* error) {
    return hold(name, error);
}

bool PrivateFolder::readFile(const std::string& name, std::string* content,
                             std::string* error) const {
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + path_ + "/" + name + ": " + std::strerror(errno);
        return false;
    }
    // Cleared only once the file is open: a failed open leaves the old content, a failed read the
    // part read so far.
    content->clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = "cannot read " + path_ + "/" + name + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        content->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}
