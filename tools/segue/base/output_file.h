#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace segue {

// A file written beside its target under a hidden name, `.NAME.tmp-PID-RANDOM`, and
// renamed onto the target once complete, so the target is either untouched or whole.
// While it lives, the temporary is locked (flock) and named after this process; when
// destroyed without commit() it is removed. One left by a run that was killed outright
// (SIGKILL, power loss) is removed by the next one for the same target.
class TemporaryFile {
public:
    // `label` names the target in messages, e.g. "--out show.mp4". Throws UsageError
    // when the target is a folder or the temporary cannot be made.
    TemporaryFile(const std::string& target, const std::string& label);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return temporary_; }
    // Writes the bytes through the temporary's own descriptor.
    void write(const std::vector<uint8_t>& bytes);
    // Flushes the temporary to disk, renames it onto the target and flushes the folder,
    // so that the finished file survives a power loss once this returns.
    void commit();

private:
    std::string target_;
    std::string label_;
    std::string folder_;
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

// Throws UsageError naming `label` ("--out show.mp4") when the target cannot be written:
// it is a folder, or its folder does not exist, is no folder or is not writable. A
// command checks this before it opens any input, so that a long run does not fail at
// its end.
void checkWritable(const std::string& target, const std::string& label);

// Removes the temporaries of `target` whose run has ended: named after a process that no
// longer exists and not locked. A live run's temporary (locked, or its process running,
// here or on another machine sharing the folder) is never touched. Returns how many.
int removeStaleTemporaries(const std::string& target);

}  // namespace segue
