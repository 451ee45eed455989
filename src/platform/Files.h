#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/SysError.h"

namespace platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

enum class Access { Read, Write, ReadWrite };
enum class Disposition {
    OpenExisting,  // fail when missing
    CreateAlways,  // create or truncate
    OpenAlways,    // open, creating when missing
};

struct DirEntry {
    std::string name;  // UTF-8, no directory
    bool isDirectory = false;
    bool isSymlink = false;        // a link is never walked into
    bool archive = false;          // POSIX has no archive bit: every regular file has it
    std::int64_t lastWriteMs = 0;  // milliseconds since the Unix epoch, UTC
};

// Files and directories. Paths are UTF-8 in the program's Windows form ("data\a.pak"):
// the implementation turns separators into its own and, when a path does not exist as
// written, finds each component without regard to ASCII case (as Windows does). New
// files and directories keep the case given.
//
// Sharing: a file opened for reading admits other readers; a file opened with write
// access admits nobody else. A conflict fails the open with SharingViolation.
//
// Every function may be called from any thread. Failures fill *err when err is not null.
class Files {
public:
    virtual ~Files() = default;

    virtual FileHandle open(const std::string& path, Access access, Disposition disposition,
                            SysError* err) = 0;
    virtual bool close(FileHandle file, SysError* err) = 0;
    // Reads up to size bytes; *got receives the count (0 at the end of the file).
    virtual bool read(FileHandle file, void* buf, std::uint32_t size, std::uint32_t* got,
                      SysError* err) = 0;
    // Writes all size bytes or fails.
    virtual bool write(FileHandle file, const void* buf, std::uint32_t size, SysError* err) = 0;
    // Positional read that leaves the file position alone; safe on a shared handle.
    virtual bool readAt(FileHandle file, std::uint64_t offset, void* buf, std::uint32_t size,
                        std::uint32_t* got, SysError* err) = 0;
    virtual bool seek(FileHandle file, std::uint64_t pos, SysError* err) = 0;
    virtual std::uint64_t tell(FileHandle file) = 0;
    virtual bool size(FileHandle file, std::uint64_t* out, SysError* err) = 0;
    virtual bool truncate(FileHandle file, std::uint64_t size, SysError* err) = 0;
    // Forces written data to the disk.
    virtual bool flush(FileHandle file, SysError* err) = 0;

    virtual bool exists(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    virtual bool isFile(const std::string& path) = 0;
    virtual bool fileSize(const std::string& path, std::uint64_t* out) = 0;
    virtual bool createDirectory(const std::string& path, SysError* err) = 0;
    virtual bool removeFile(const std::string& path, SysError* err) = 0;
    virtual bool removeDirectory(const std::string& path, SysError* err) = 0;
    // Forces a folder's entries (files made, removed or renamed in it) to the disk.
    virtual bool syncDirectory(const std::string& path, SysError* err) = 0;
    // Renames in one step, replacing an existing target.
    virtual bool moveReplace(const std::string& from, const std::string& to, SysError* err) = 0;
    virtual bool copyFile(const std::string& from, const std::string& to, bool failIfExists,
                          SysError* err) = 0;
    // The entries of one directory, "." and ".." left out, sorted by name.
    virtual bool listDirectory(const std::string& path, std::vector<DirEntry>& out,
                               SysError* err) = 0;
    virtual bool lastWriteTime(const std::string& path, std::int64_t* ms) = 0;
    virtual bool setLastWriteTime(const std::string& path, std::int64_t ms) = 0;

    // Gives `to` the access rights of `from` (nothing to do where files carry none).
    virtual bool copyPermissions(const std::string& from, const std::string& to) = 0;
    // Lets the file be run as a program (nothing to do where the extension decides).
    virtual bool makeExecutable(const std::string& path) = 0;

    // The path as the system spells it: separators converted and case resolved.
    virtual std::string nativePath(const std::string& path) = 0;
};

// The process-wide implementation: this system's, unless a test put another in its place.
Files& files();
// This system's own implementation, whatever files() returns.
Files& systemFiles();
// Makes files() return replacement (null: the system's again) and gives back the one in
// place before. For tests, which set it while no other thread uses files().
Files* replaceFiles(Files* replacement);

}  // namespace platform
