#pragma once

#include <memory>

#include "kernel/String.h"
#include "platform/SysError.h"

// The outcome of an operation whose caller needs the cause: ok, or a kind and a reason.
// An ok status holds no allocation; copies share the reason, so passing one around is cheap.
class Status {
public:
    enum class Kind {
        Ok,
        NotFound,
        Corrupt,
        IOError,
        DiskFull,
        TooLarge,
        InvalidArgument,
        Aborted,
    };

    Status() = default;

    static Status OK() { return Status(); }
    static Status NotFound(const String& msg) { return Status(Kind::NotFound, msg); }
    static Status Corrupt(const String& msg) { return Status(Kind::Corrupt, msg); }
    static Status IOError(const String& msg) { return Status(Kind::IOError, msg); }
    static Status DiskFull(const String& msg) { return Status(Kind::DiskFull, msg); }
    static Status TooLarge(const String& msg) { return Status(Kind::TooLarge, msg); }
    static Status InvalidArgument(const String& msg) { return Status(Kind::InvalidArgument, msg); }
    static Status Aborted(const String& msg) { return Status(Kind::Aborted, msg); }
    // A system failure while doing `what` (e.g. u"writing \"a.pak\""): the kind follows the
    // error, the reason is `what` and the system's own words. TooLarge stays for the
    // program's own limits: a file beyond the system's size limit is an I/O error. The one
    // place where platform errors become statuses.
    static Status fromSystem(const platform::SysError& err, const String& what);

    bool ok() const { return m_kind == Kind::Ok; }
    Kind kind() const { return m_kind; }
    bool isNotFound() const { return m_kind == Kind::NotFound; }
    bool isDiskFull() const { return m_kind == Kind::DiskFull; }
    // The reason alone; empty when ok.
    const String& message() const;
    // "OK", or the kind's name and the reason ("disk full: writing \"a.pak\": ...").
    String toString() const;
    static const char16_t* kindName(Kind kind);

private:
    Status(Kind kind, const String& msg);

    Kind m_kind = Kind::Ok;
    std::shared_ptr<const String> m_message;
};
