#pragma once

// The output file both programs write through: complete under its final name, or not there.

#include <iosfwd>
#include <memory>
#include <string>

// A file that appears under its final name only when it was written completely. Where the file
// system allows, the data go to an unnamed file in the target's directory, which gets a name
// only on Commit: whatever ends the process before (SIGKILL, a power cut) leaves nothing. Where
// it does not, they go to a uniquely named file beside the target, removed when the object goes
// away uncommitted and also when a signal whose default action ends the process ends it
// (unless the signal was ignored or handled already when the file was opened); the process
// then ends by the same signal. Either way the file replaces the target on Commit, and until
// then an existing file of the target's name is left alone.
// The replacement keeps the permission bits of the file it replaces; a new file gets what the
// umask gives. An existing file the user may not write, or anything there that is neither a
// file nor a link (a device, a pipe, a directory), is not replaced: Open fails.
class SAFE_OUTPUT_FILE {
public:
    // aTargetPath is a path in bytes; aShortName names the temporary file in the target's
    // directory when the target's own name leaves no room for a suffix (".slabforge.wrl").
    explicit SAFE_OUTPUT_FILE(const std::string& aTargetPath,
                              const std::string& aShortName = ".output");
    ~SAFE_OUTPUT_FILE();

    SAFE_OUTPUT_FILE(const SAFE_OUTPUT_FILE&) = delete;
    SAFE_OUTPUT_FILE& operator=(const SAFE_OUTPUT_FILE&) = delete;

    // Before Open: always use a named temporary file, as on a file system without unnamed
    // files (for the tests of that path).
    void ForceNamedTemporary(bool aForce) { forceNamed = aForce; }

    // Creates the temporary file exclusively. False when it cannot be created, or when the
    // target exists and may not be written by this user.
    bool Open();
    // Valid after a successful Open.
    std::ostream& Stream();
    // Flushes, syncs, names the file and renames it over the target. False (and the target
    // untouched) on any failure.
    bool Commit();
    // Removes the temporary file, if any.
    void Discard();

    // After a successful Open: whether the temporary file has no name in the file system.
    bool IsUnnamed() const { return fd >= 0 && unnamed; }
    // The named temporary file; empty while the file is unnamed.
    const std::string& GetTempPath() const { return tempPath; }

private:
    class FD_BUF;

    bool OpenUnnamed(const std::string& aDir);
    bool OpenNamed(const std::string& aDir);
    bool LinkUnnamed();

    std::string targetPath;
    std::string shortName;
    std::string tempPath;
    int fd = -1;
    bool forceNamed = false;
    bool unnamed = false;
    int pendingSlot = -1;  // entry in the list a signal handler cleans up
    std::unique_ptr<FD_BUF> buf;
    std::unique_ptr<std::ostream> stream;
};

// Whether two paths (in bytes) name one existing file, through a link or a linked directory:
// writing an output over such a name would replace the input it was made from.
bool IsSameFile(const std::string& aPathA, const std::string& aPathB);
