#pragma once

#include <mutex>
#include <set>
#include <string>

#include "SystemCodes.h"
#include "platform/FilesWrapper.h"

// Puts itself in place of the system's files for its lifetime and fails one chosen call on
// paths that contain a given text, as a full disk or a refusing system would. A failing
// write first writes half of its bytes, as a disk that fills up midway does.
class FailingFiles : public platform::FilesWrapper {
public:
    enum class Call { Write, Flush, MoveReplace };

    // Fails `call` on paths containing pathPart with code (in this system's numbering),
    // after `skip` such calls succeeded. Set it up before any other thread uses the files.
    FailingFiles(Call call, std::string pathPart, int code = systemcodes::kDiskFull, int skip = 0)
        : FilesWrapper(platform::systemFiles()),
          m_call(call),
          m_pathPart(std::move(pathPart)),
          m_code(code),
          m_skip(skip) {
        m_previous = platform::replaceFiles(this);
    }
    ~FailingFiles() override { platform::replaceFiles(m_previous); }
    FailingFiles(const FailingFiles&) = delete;
    FailingFiles& operator=(const FailingFiles&) = delete;

    int failures() const {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }

    platform::FileHandle open(const std::string& path, platform::Access access,
                              platform::Disposition disposition, platform::SysError* err) override {
        platform::FileHandle handle = target().open(path, access, disposition, err);
        std::lock_guard lock(m_mutex);
        if (handle != platform::kInvalidFile && path.find(m_pathPart) != std::string::npos)
            m_chosen.insert(handle);
        else
            m_chosen.erase(handle);
        return handle;
    }
    bool write(platform::FileHandle file, const void* buf, std::uint32_t size,
               platform::SysError* err) override {
        if (!failsNow(Call::Write, chosen(file)))
            return target().write(file, buf, size, err);
        target().write(file, buf, size / 2, nullptr);
        fail(err);
        return false;
    }
    bool flush(platform::FileHandle file, platform::SysError* err) override {
        if (!failsNow(Call::Flush, chosen(file)))
            return target().flush(file, err);
        fail(err);
        return false;
    }
    bool moveReplace(const std::string& from, const std::string& to,
                     platform::SysError* err) override {
        bool matches =
            from.find(m_pathPart) != std::string::npos || to.find(m_pathPart) != std::string::npos;
        if (!failsNow(Call::MoveReplace, matches))
            return target().moveReplace(from, to, err);
        fail(err);
        return false;
    }

private:
    void fail(platform::SysError* err) const {
        if (err)
            *err = systemError(m_code);
    }
    bool chosen(platform::FileHandle file) const {
        std::lock_guard lock(m_mutex);
        return m_chosen.count(file) != 0;
    }
    bool failsNow(Call call, bool matches) {
        std::lock_guard lock(m_mutex);
        if (call != m_call || !matches)
            return false;
        if (m_skip > 0) {
            --m_skip;
            return false;
        }
        ++m_failures;
        return true;
    }

    const Call m_call;
    const std::string m_pathPart;
    const int m_code;
    mutable std::mutex m_mutex;
    int m_skip;
    int m_failures = 0;
    std::set<platform::FileHandle> m_chosen;
    platform::Files* m_previous = nullptr;
};
