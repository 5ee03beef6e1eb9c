/*
 * Writes a file so that its target changes in one step. The constructor checks the folder, clears
 * what ended runs left, then creates and locks a temporary; write adds to it through the open
 * descriptor, commit syncs and renames it, and the destructor unlinks it if no commit got that
 * far. The temporary sits in the target's own folder because rename does not work across file
 * systems. Other runs judge it by its lock and the process id in its name, so the name the
 * constructor builds and the one ownerOf parses must stay in step.
 */
#include "tools/segue/base/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tools/segue/base/errors.h"

namespace segue {

namespace {

namespace fs = std::filesystem;

// A bare name such as show.mp4 has no parent path, and an empty path cannot be opened or checked,
// so the current folder stands in.
fs::path folderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// ".NAME.tmp-": what every temporary of the target starts with.
std::string temporaryPrefix(const fs::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// The process id of a temporary's name, `PREFIX` PID "-" RANDOM with RANDOM eight hex
// digits; 0 for any other name, which is never ours to remove.
pid_t ownerOf(const std::string& name, const std::string& prefix) {
    // For show.mp4, ".show.mp4.tmp-4321-0a1b2c3d" leaves "4321-0a1b2c3d": the dash is at 4, eight
    // hex digits follow, and the result is 4321.
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    // The dash's index is the number of digits before it. At most nine are let through, so the
    // value stays below 1000000000 and stol cannot overflow.
    if (dash == 0 || dash == std::string::npos || dash > 9) return 0;
    if (rest.find_first_not_of("0123456789") != dash) return 0;
    const std::string random = rest.substr(dash + 1);
    if (random.size() != 8 || random.find_first_not_of("0123456789abcdef") != std::string::npos) return 0;
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// Signal 0 delivers nothing and only tests whether the process exists. Another user's process
// fails with EPERM, not ESRCH, and so counts as running.
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Writes all of the bytes, resuming after interruptions and short writes.
bool writeAll(int descriptor, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        // An interrupted call wrote nothing, so the same bytes are tried again. After a short
        // write, say 60 of 100 bytes, the pointer moves on and the loop goes round for the other
        // 40.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

void checkWritable(const std::string& target, const std::string& label) {
    const fs::path path(target);
    std::error_code error;
    if (fs::is_directory(path, error)) throw UsageError(label + ": is a folder, not a file");
    const fs::path folder = folderOf(path);
    if (!fs::exists(folder, error)) throw UsageError(label + ": cannot be written (no folder " + folder.string() + ")");
    if (!fs::is_directory(folder, error))
        throw UsageError(label + ": cannot be written (" + folder.string() + " is no folder)");
    // Making or renaming an entry in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw UsageError(label + ": cannot be written (the folder " + folder.string() + " is not writable)");
    }
}

int removeStaleTemporaries(const std::string& target) {
    const fs::path path(target);
    const std::string prefix = temporaryPrefix(path);
    std::error_code error;
    int removed = 0;
    // With the error_code forms, a folder that cannot be listed ends the loop and leaves the count
    // so far, instead of throwing.
    for (fs::directory_iterator entry(folderOf(path), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const pid_t owner = ownerOf(name, prefix);
        // A run between making its temporary and locking it is still running.
        if (owner <= 0 || !processGone(owner)) continue;
        // O_NONBLOCK keeps a FIFO of that name from blocking the open, and O_NOFOLLOW refuses a
        // symbolic link. The checks below then work on the opened file itself.
        const int descriptor = ::open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat status = {};
        // Locked means alive, whatever the process id says: a run on another machine.
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink(entry->path().c_str()) == 0) {
            ++removed;
        }
        ::close(descriptor);
    }
    return removed;
}

TemporaryFile::TemporaryFile(const std::string& target, const std::string& label) : target_(target), label_(label) {
    const fs::path path(target);
    checkWritable(target, label);
    folder_ = folderOf(path).string();
    removeStaleTemporaries(target);
    std::random_device random;
    for (int attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%ld-%08x", static_cast<long>(::getpid()),
                      static_cast<unsigned>(random()));
        temporary_ = (fs::path(folder_) / (temporaryPrefix(path) + suffix)).string();
        descriptor_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // O_EXCL makes the open fail if the name is taken, and only then is another random suffix
        // worth trying. Other errors would most likely repeat, so they end the loop at once.
        if (descriptor_ < 0 && errno != EEXIST) break;
    }
    if (descriptor_ < 0) throw UsageError(label + ": cannot be written (folder missing or not writable)");
    // Held until the temporary is renamed or removed: the sign that this run is alive.
    if (::flock(descriptor_, LOCK_EX) != 0) {
        ::close(descriptor_);
        ::unlink(temporary_.c_str());
        // The destructor does not run for an object whose constructor throws, hence the close and
        // unlink by hand just before.
        throw UsageError(label + ": cannot be written (the folder takes no locks)");
    }
}

TemporaryFile::~TemporaryFile() {
    if (!committed_) ::unlink(temporary_.c_str());
    ::close(descriptor_);
}

void TemporaryFile::write(const std::vector<uint8_t>& bytes) {
    if (!writeAll(descriptor_, bytes.data(), bytes.size()))
        throw UsageError(label_ + ": cannot be written (disk full?)");
}

void TemporaryFile::commit() {
    // The data has to reach the disk before the rename. In the other order, a power loss could
    // leave the target's name on an incomplete file.
    if (::fsync(descriptor_) != 0) throw UsageError(label_ + ": cannot be written (disk full?)");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw UsageError(label_ + ": cannot be written");
    // Set only after the rename worked: a commit that throws earlier leaves it false, and the
    // destructor still removes the temporary.
    committed_ = true;
    // The rename itself lasts only once the folder is on disk too.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace segue
