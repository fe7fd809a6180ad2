/*
 * Finds clashes between a run's inputs and outputs, checks that outputs can be written, and writes
 * them. Files are compared by device and inode rather than by spelling. A TemporaryOutput collects
 * bytes through writeAll; commit then syncs, closes and renames a regular file, or copies the
 * content from memory into a FIFO or character device. The temporary on the disk is known both to
 * the object and to a removal slot shared with the signal handlers, so the order in which the two
 * are set and released matters. Interrupted writes go on unless stopSignal() reports a stop.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/cli/output_files.h"

namespace fs = std::filesystem;

namespace {

// What a path names: an existing file's device and inode, or for a file still to be made its
// folder's device and inode and its name.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    // Stays empty for an existing file, so two hard links with different names still compare
    // equal.
    std::string name;
    bool operator==(const Identity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               name == other.name;
    }
};

std::string folderOf(const std::string& path) {
    // A bare "out.wav" has an empty parent, which stat would refuse; "." names the same folder.
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// "-": the standard stream (input among the inputs, output among the outputs), by what it is
// redirected from or to.
bool identify(const std::string& path, int standardStream, Identity* identity) {
    struct stat status {};
    if (path == kStandardStream) {
        // Output redirected to out.wav has that file's device and inode, so "-" and out.wav are
        // found to be one file. A closed stream makes this fail, and the path is then left out of
        // the comparison.
        if (fstat(standardStream, &status) != 0) return false;
        identity->exists = true;
        identity->device = status.st_dev;
        identity->inode = status.st_ino;
        return true;
    }
    if (stat(path.c_str(), &status) == 0) {
        identity->exists = true;
        identity->device = status.st_dev;
        identity->inode = status.st_ino;
        return true;
    }
    if (stat(folderOf(path).c_str(), &status) != 0) return false;
    identity->exists = false;
    identity->device = status.st_dev;
    identity->inode = status.st_ino;
    // With the folder's inode this matches different spellings of a file still to be made: a.wav
    // and ./a.wav both give the name a.wav in one folder.
    identity->name = fs::path(path).filename().string();
    return true;
}

// "--error OUT.wav"; for a standard stream "--target - (standard input)", or the stream alone
// when no option names it (the report on standard output).
std::string shown(const NamedPath& file, const char* stream) {
    if (file.path != kStandardStream) return file.option + " " + file.path;
    if (file.option.empty()) return stream;
    return file.option + " - (" + stream + ")";
}

}  // namespace

std::string checkDistinctFiles(const std::vector<NamedPath>& inputs,
                               const std::vector<NamedPath>& outputs) {
    // Points into the caller's two vectors, which outlive it. Inputs come first, then each output
    // once it has passed.
    std::vector<std::pair<const NamedPath*, Identity>> seen;
    for (const NamedPath& input : inputs) {
        Identity identity;
        // Inputs are not compared with each other, so one file may be read twice. An input that
        // does not exist has no content to overwrite and is left out.
        if (identify(input.path, STDIN_FILENO, &identity) && identity.exists) {
            seen.emplace_back(&input, identity);
        }
    }
    const size_t inputCount = seen.size();
    for (const NamedPath& output : outputs) {
        Identity identity;
        // An output whose folder is missing is refused by the folder's own check.
        if (!identify(output.path, STDOUT_FILENO, &identity)) continue;
        // With input in.wav and outputs a.wav and ./a.wav, inputCount is 1; the second output
        // matches entry 1, which is not below 1, so the message speaks of two outputs and not of
        // an input.
        for (size_t i = 0; i < seen.size(); ++i) {
            if (!(seen[i].second == identity)) continue;
            const NamedPath& other = *seen[i].first;
            if (i < inputCount) {
                return shown(output, "standard output") + " is the file " + other.option +
                       " reads (" +
                       (other.path == kStandardStream ? "standard input" : other.path) +
                       "); refusing to overwrite it";
            }
            return shown(output, "standard output") + " and " + shown(other, "standard output") +
                   " name the same file; give each output its own";
        }
        seen.emplace_back(&output, identity);
    }
    return "";
}

std::string checkRegularFile(const NamedPath& file, long long size) {
    struct stat status {};
    if (stat(file.path.c_str(), &status) != 0) {
        return "cannot read " + file.option + " " + file.path + ": " + std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return file.option + " " + file.path + " is not a regular file";
    }
    // Only a negative size turns this test off; 0 demands an empty file.
    if (size >= 0 && status.st_size != size) {
        return file.option + " " + file.path + " is not a saved state (" +
               std::to_string(static_cast<long long>(status.st_size)) + " bytes, expected " +
               std::to_string(size) + ")";
    }
    return "";
}

std::string checkOutputFolder(const NamedPath& file) {
    const std::string folder = folderOf(file.path);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        return "cannot write " + file.option + " " + file.path + ": folder " + folder + ": " +
               std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "cannot write " + file.option + " " + file.path + ": " + folder + " is not a folder";
    }
    // Making and renaming a file needs write and search permission on the folder, not on the file,
    // so an existing read-only output passes.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write " + file.option + " " + file.path + ": folder " + folder + ": " +
               std::strerror(errno);
    }
    // rename() cannot put a file in a folder's place, so this is refused before any work is done.
    struct stat existing {};
    if (stat(file.path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return "cannot write " + file.option + " " + file.path + ": it is a folder";
    }
    return "";
}

namespace {

// "a socket", "a block device": what an output may not be.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "neither a regular file, a FIFO nor a character device";
}

bool isStream(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode);
}

// What a write or an open that a stop signal interrupted says: the run ends with that signal's
// status.
std::string stoppedMessage(const std::string& path, bool partWritten) {
    return "stopped by " + signalName(stopSignal()) + "; " +
           (partWritten ? path + " got part of its output, no other output was written"
                        : "no output was written");
}

// Writes all bytes to the descriptor, going on after a signal that does not ask the program to
// stop; false and the reason (the system's, or the stop) in *error.
bool writeWhole(int fd, const void* bytes, size_t size, const std::string& path, bool partWritten,
                std::string* error) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // write() may take fewer bytes than asked: if 4096 of 65536 go through, the loop goes on
        // 4096 bytes further with 61440 left.
        const ssize_t wrote = write(fd, at, size);
        // EINTR means that nothing of this call was written, so repeating it duplicates no bytes.
        if (wrote < 0 && errno == EINTR) {
            if (stopSignal() == 0) continue;
            *error = stoppedMessage(path, partWritten);
            return false;
        }
        // A result of 0 sets no errno, so ENOSPC is reported in its place.
        if (wrote <= 0) {
            *error = "cannot write " + path + ": " + std::strerror(wrote < 0 ? errno : ENOSPC);
            return false;
        }
        partWritten = true;
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

bool isStreamOutput(const std::string& path) {
    struct stat status {};
    // A missing path gives false and is handled as a regular file to be made. stat follows links,
    // so a link to a FIFO counts as a stream.
    return path != kStandardStream && stat(path.c_str(), &status) == 0 && isStream(status.st_mode);
}

std::string checkOutputTarget(const NamedPath& file) {
    struct stat status {};
    // A path that cannot be looked up goes the same way as a regular file: the folder check
    // accepts a file still to be made and names a missing folder.
    if (stat(file.path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return checkOutputFolder(file);
    }
    if (!isStream(status.st_mode)) {
        return "cannot write " + file.option + " " + file.path + ": it is " +
               kindOf(status.st_mode) +
               " (an output is a regular file, a FIFO or a character device)";
    }
    // A stream is written in place, so the permission of the node itself counts here, not its
    // folder's.
    if (access(file.path.c_str(), W_OK) != 0) {
        return "cannot write " + file.option + " " + file.path + ": " + std::strerror(errno);
    }
    return "";
}

int openStreamOutput(const NamedPath& file, std::string* error) {
    // The open below has neither O_CREAT nor O_TRUNC: a FIFO that has vanished gives an error
    // instead of a new file, and a regular file put in its place keeps its content until the check
    // after the open refuses it. O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = -1;
    // A FIFO's open waits for its reader; a stop signal ends the wait.
    while ((fd = open(file.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
        if (stopSignal() != 0) {
            *error = stoppedMessage(file.path, false);
            return -1;
        }
    }
    if (fd < 0) {
        *error = "cannot write " + file.option + " " + file.path + ": " + std::strerror(errno);
        return -1;
    }
    // What was opened, not what the name showed a moment before.
    struct stat status {};
    if (fstat(fd, &status) != 0 || !isStream(status.st_mode)) {
        close(fd);
        *error = "cannot write " + file.option + " " + file.path +
                 ": it is no longer a FIFO or a character device";
        return -1;
    }
    return fd;
}

std::unique_ptr<TemporaryOutput> TemporaryOutput::create(const NamedPath& target,
                                                         std::string* error) {
    // Early returns below destroy this object, whose destructor closes whatever descriptors it has
    // by then.
    std::unique_ptr<TemporaryOutput> output(new TemporaryOutput());
    if (isStreamOutput(target.path)) {
        // Nothing on the disk to remove: the content waits in memory for commit().
        output->finalPath_ = target.path;
        output->stream_ = true;
        output->fd_ = memfd_create("quenbar-output", MFD_CLOEXEC);
        if (output->fd_ < 0) {
            *error =
                "cannot write " + target.option + " " + target.path + ": " + std::strerror(errno);
            return nullptr;
        }
        // Opened now rather than in commit(), so an unusable stream is reported before the caller
        // writes anything.
        output->streamFd_ = openStreamOutput(target, error);
        if (output->streamFd_ < 0) return nullptr;
        return output;
    }
    // An existing file is replaced where it is, through any links that lead to it.
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(target.path, ec);
    output->finalPath_ = ec ? target.path : resolved.string();
    const fs::path final(output->finalPath_);
    // The temporary shares the target's folder because rename() cannot cross file systems. If
    // out.wav links to data/real.wav, the pattern is .real.wav.part-XXXXXX in data, and commit()
    // replaces real.wav, leaving the link alone.
    std::string pattern =
        (final.parent_path() / ("." + final.filename().string() + ".part-XXXXXX")).string();
    if (pattern.size() > kLongestHeldPath) {
        *error = "cannot write " + target.option + " " + target.path + ": the path is too long";
        return nullptr;
    }
    if (!stopHandlersInstalled()) installStopHandlers();
    // Made and held with no signal in between: a signal cannot leave it behind.
    const StopSignalsHeld held;
    // mkstemp fills in the X's in place, so from here on pattern holds the real name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        *error = "cannot write " + target.option + " " + target.path + ": " + std::strerror(errno);
        return nullptr;
    }
    const int slot = holdForRemoval(pattern);
    // The object does not know the file yet, so its destructor would not remove it; it has to be
    // closed and unlinked here.
    if (slot < 0) {
        close(fd);
        unlink(pattern.c_str());
        *error = "cannot write " + target.option + " " + target.path + ": too many outputs";
        return nullptr;
    }
    // The mode a newly created file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    output->fd_ = fd;
    output->slot_ = slot;
    output->temporaryPath_ = pattern;
    return output;
}

TemporaryOutput::~TemporaryOutput() {
    if (fd_ >= 0) close(fd_);
    if (streamFd_ >= 0) close(streamFd_);
    // After a failed commit() committed_ is still false, so the temporary goes here. The slot is
    // released only afterwards, which keeps the file covered by the signal handlers until it is
    // gone.
    if (!committed_ && !temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    releaseRemoval(slot_);
}

bool TemporaryOutput::writeAll(const void* bytes, size_t size, std::string* error) {
    // For a stream output fd_ is the file in memory, so the stream itself gets nothing before
    // commit().
    return writeWhole(fd_, bytes, size, finalPath_, false, error);
}

bool TemporaryOutput::commit(std::string* error) {
    if (streamFd_ >= 0) return commitToStream(error);
    // Synced before the rename, or a crash could leave the final name on incomplete content.
    // EINVAL means that the descriptor does not support syncing and is let pass.
    if (fsync(fd_) != 0 && errno != EINVAL) {
        *error = "cannot write " + finalPath_ + ": " + std::strerror(errno);
        return false;
    }
    const int fd = fd_;
    // Cleared even if close() fails, so that the destructor does not close a number that may by
    // then belong to another file.
    fd_ = -1;
    // Some file systems report a failed write only at close, so the rename waits for its result.
    if (close(fd) != 0) {
        *error = "cannot write " + finalPath_ + ": " + std::strerror(errno);
        return false;
    }
    if (rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        *error = "cannot put " + finalPath_ + " in place: " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    releaseRemoval(slot_);
    // Keeps the destructor from releasing the same slot again.
    slot_ = -1;
    return true;
}

bool TemporaryOutput::commitToStream(std::string* error) {
    // Writing left the offset at the end; this measures the content and then goes back to its
    // start for reading.
    const off_t size = lseek(fd_, 0, SEEK_END);
    if (size < 0 || lseek(fd_, 0, SEEK_SET) != 0) {
        *error = "cannot write " + finalPath_ + ": " + std::strerror(errno);
        return false;
    }
    char piece[1 << 16];
    // 150000 bytes go out as 65536, 65536 and 18928. From the second piece on left < size holds,
    // so a stop is reported as having left part of the output in the stream.
    for (off_t left = size; left > 0;) {
        const ssize_t got = read(fd_, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        // Reading 0 bytes while some are still due means that the content ended early; it sets no
        // errno, so EIO is reported.
        if (got <= 0) {
            *error = "cannot write " + finalPath_ + ": " + std::strerror(got < 0 ? errno : EIO);
            return false;
        }
        if (!writeWhole(streamFd_, piece, static_cast<size_t>(got), finalPath_, left < size,
                        error)) {
            return false;
        }
        left -= got;
    }
    const int stream = streamFd_;
    streamFd_ = -1;
    if (close(stream) != 0) {
        *error = "cannot write " + finalPath_ + ": " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}
