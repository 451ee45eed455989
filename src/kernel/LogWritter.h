#pragma once

#include "kernel/Logger.h"
#include "kernel/ObjectLevelLockable.h"
#include "kernel/WinStream.h"

// Appends time-stamped lines, in code page 936 and ending in CR LF, to one file per run
// named "<prefix>_<HH-MM-SS>.log". At creation it deletes the folder's logs that are more
// than an hour old. Lines from several threads never interleave.
class LogWritter : public Logger::Writter,
                   public ObjectLevelLockable<LogWritter>,
                   public Singleton<LogWritter> {
public:
    static constexpr int64_t kMaxLogAgeMs = 3600000;
    static constexpr int kShareRetries = 30;

    // dir relative to the program's folder unless absolute is set (then it is resolved by
    // the file system's path rule). A line is written when its level <= levelLimit.
    LogWritter(const String& dir, const String& prefix, int levelLimit, bool absolute);
    ~LogWritter() override;

    void write(int level, const String& text) override;
    void write(int level, const std::string& text) override;

    bool isOpen() const { return m_isOpen; }
    // Why the file (or first its folder) could not be opened, naming it as the system spells
    // it; OK when it is open.
    const Status& openFailure() const { return m_openFailure; }
    const String& dir() const { return m_dir; }
    const String& fileName() const { return m_fileName; }

private:
    void deleteOldLogs();
    void writeLine(const std::string& ansiText) EXCLUDES(lockable());

    bool m_isOpen = false;  // set once by the constructor
    Status m_openFailure;   // likewise
    WinStream m_file GUARDED_BY(lockable());
    int m_levelLimit;
    String m_dir;
    String m_fileName;
};
