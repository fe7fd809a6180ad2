#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/signal_cleanup.h"

// The files a run reads and writes, checked against each other before anything is processed,
// and outputs that appear under their names only once complete.

// A path given to an option, with the option's name for messages ("--taps").
struct NamedPath {
    std::string option;
    std::string path;
};

// The path that names a standard stream: standard input among the inputs, standard output among
// the outputs.
inline constexpr const char* kStandardStream = "-";

// Empty when every output names a file that is none of the inputs and none of the other
// outputs, by identity (device and inode, links resolved; for an output that does not exist
// yet, its folder's identity and its name; for a standard stream, what it is redirected from or
// to); else the one-line reason.
std::string checkDistinctFiles(const std::vector<NamedPath>& inputs,
                               const std::vector<NamedPath>& outputs);

// Empty when the path names an existing regular file (of exactly `size` bytes, when given).
std::string checkRegularFile(const NamedPath& file, long long size = -1);
// Empty when the folder an output goes to exists and this program may write there.
std::string checkOutputFolder(const NamedPath& file);

// Whether an output's path names an existing FIFO or character device: written into as it
// stands, as a stream, never replaced.
bool isStreamOutput(const std::string& path);
// Empty when an output can go where its path names: a stream output this program may write, or
// a regular file (existing or not) in a folder it may write; a folder, a socket, a block device
// and the like are refused, naming the path.
std::string checkOutputTarget(const NamedPath& file);
// The stream output opened for writing (a FIFO waits for its reader), or -1 and the reason.
int openStreamOutput(const NamedPath& file, std::string* error);

// A file written under a temporary name in its target's folder and renamed into place by
// commit(). Until then the temporary is removed when the object goes, and by the handlers of the
// signals that end the program (signal_cleanup.h; made with the temporary, when the program has
// not installed them itself). A stream output (isStreamOutput) is opened at once and gets what
// was written, from a temporary in memory, at commit().
class TemporaryOutput {
  public:
    // Null and a one-line reason in *error when the temporary cannot be made.
    static std::unique_ptr<TemporaryOutput> create(const NamedPath& target, std::string* error);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    int fd() const { return fd_; }
    const std::string& finalPath() const { return finalPath_; }
    // Whether commit() writes into a stream output rather than renaming a file into place.
    bool isStream() const { return stream_; }
    // Writes all bytes to the descriptor; false and the system's reason in *error.
    bool writeAll(const void* bytes, size_t size, std::string* error);
    // Flushes to the disk, closes and renames into place; false and the reason in *error.
    bool commit(std::string* error);

  private:
    TemporaryOutput() = default;
    bool commitToStream(std::string* error);
    int fd_ = -1;
    int streamFd_ = -1;  // the stream output that commit() writes into
    int slot_ = -1;
    std::string temporaryPath_;
    std::string finalPath_;
    bool stream_ = false;
    bool committed_ = false;
};
