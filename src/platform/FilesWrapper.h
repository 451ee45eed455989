/*
 * Delegating base for Files, where every virtual call goes straight to the target given at
 * construction, with the same arguments and the same result. A subclass overrides only the calls
 * it wants to change and reaches the real implementation through target() for everything else. The
 * wrapper keeps no state besides that reference, so its threading and sharing behaviour is the
 * target's.
 */
#pragma once

#include "platform/Files.h"

namespace platform {

// Forwards every call to another Files, so that a subclass changes only the calls it
// overrides (tests make chosen calls fail this way).
class FilesWrapper : public Files {
public:
    // The target is held by reference, so it must outlive the wrapper and cannot be changed
    // afterwards.
    explicit FilesWrapper(Files& target) : m_target(target) {}

    // Each call passes every argument, including the err and out pointers, unchanged to the target
    // and returns its result, so failures fill err exactly as the target fills them.
    FileHandle open(const std::string& path, Access access, Disposition disposition,
                    SysError* err) override {
        return m_target.open(path, access, disposition, err);
    }
    bool close(FileHandle file, SysError* err) override { return m_target.close(file, err); }
    bool read(FileHandle file, void* buf, std::uint32_t size, std::uint32_t* got,
              SysError* err) override {
        return m_target.read(file, buf, size, got, err);
    }
    bool write(FileHandle file, const void* buf, std::uint32_t size, SysError* err) override {
        return m_target.write(file, buf, size, err);
    }
    bool readAt(FileHandle file, std::uint64_t offset, void* buf, std::uint32_t size,
                std::uint32_t* got, SysError* err) override {
        // Forwarded as a positional read rather than a seek followed by a read, so the wrapper
        // itself never moves the file position.
        return m_target.readAt(file, offset, buf, size, got, err);
    }
    bool seek(FileHandle file, std::uint64_t pos, SysError* err) override {
        return m_target.seek(file, pos, err);
    }
    // tell has no error channel, so whatever the target returns for a bad handle comes back as it
    // is.
    std::uint64_t tell(FileHandle file) override { return m_target.tell(file); }
    bool size(FileHandle file, std::uint64_t* out, SysError* err) override {
        return m_target.size(file, out, err);
    }
    bool truncate(FileHandle file, std::uint64_t size, SysError* err) override {
        return m_target.truncate(file, size, err);
    }
    bool flush(FileHandle file, SysError* err) override { return m_target.flush(file, err); }

    bool exists(const std::string& path) override { return m_target.exists(path); }
    bool isDirectory(const std::string& path) override { return m_target.isDirectory(path); }
    bool isFile(const std::string& path) override { return m_target.isFile(path); }
    bool fileSize(const std::string& path, std::uint64_t* out) override {
        return m_target.fileSize(path, out);
    }
    bool createDirectory(const std::string& path, SysError* err) override {
        return m_target.createDirectory(path, err);
    }
    bool removeFile(const std::string& path, SysError* err) override {
        return m_target.removeFile(path, err);
    }
    bool removeDirectory(const std::string& path, SysError* err) override {
        return m_target.removeDirectory(path, err);
    }
    bool syncDirectory(const std::string& path, SysError* err) override {
        return m_target.syncDirectory(path, err);
    }
    bool moveReplace(const std::string& from, const std::string& to, SysError* err) override {
        return m_target.moveReplace(from, to, err);
    }
    bool copyFile(const std::string& from, const std::string& to, bool failIfExists,
                  SysError* err) override {
        return m_target.copyFile(from, to, failIfExists, err);
    }
    bool listDirectory(const std::string& path, std::vector<DirEntry>& out,
                       SysError* err) override {
        return m_target.listDirectory(path, out, err);
    }
    bool lastWriteTime(const std::string& path, std::int64_t* ms) override {
        return m_target.lastWriteTime(path, ms);
    }
    bool setLastWriteTime(const std::string& path, std::int64_t ms) override {
        return m_target.setLastWriteTime(path, ms);
    }
    bool copyPermissions(const std::string& from, const std::string& to) override {
        return m_target.copyPermissions(from, to);
    }
    bool makeExecutable(const std::string& path) override { return m_target.makeExecutable(path); }
    // A subclass that changes how paths are resolved in other calls may need to override
    // nativePath too, since this one still asks the target.
    std::string nativePath(const std::string& path) override { return m_target.nativePath(path); }

protected:
    // Overrides call target() to reach the real implementation, for example to make chosen calls
    // fail and forward the rest.
    Files& target() { return m_target; }

private:
    // A reference rather than a pointer: it can never be null or pointed elsewhere.
    Files& m_target;
};

}  // namespace platform
