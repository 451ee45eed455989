/*
 * Builds statuses, maps platform errors to kinds and renders statuses as text.
 */
#include "kernel/Status.h"

using platform::ErrorKind;

Status::Status(Kind kind, const String& msg)
    : m_kind(kind), m_message(std::make_shared<const String>(msg)) {}

Status Status::fromSystem(const platform::SysError& err, const String& what) {
    String reason = what + u": " + String::fromUtf8(platform::describe(err));
    // Only NotFound and DiskFull keep their own kind; every other system error becomes IOError.
    switch (err.kind) {
        case ErrorKind::NotFound:
            return NotFound(reason);
        case ErrorKind::DiskFull:
            return DiskFull(reason);
        default:
            return IOError(reason);
    }
}

const String& Status::message() const {
    static const String kNone;
    // An ok status holds no pointer, so its message is this shared empty String.
    return m_message ? *m_message : kNone;
}

const char16_t* Status::kindName(Kind kind) {
    switch (kind) {
        case Kind::Ok:
            return u"OK";
        case Kind::NotFound:
            return u"not found";
        case Kind::Corrupt:
            return u"corrupt";
        case Kind::IOError:
            return u"I/O error";
        case Kind::DiskFull:
            return u"disk full";
        case Kind::TooLarge:
            return u"too large";
        case Kind::InvalidArgument:
            return u"invalid argument";
        case Kind::Aborted:
            return u"aborted";
    }
    // Reached only for a value outside the listed kinds.
    return u"unknown";
}

String Status::toString() const {
    if (ok())
        return u"OK";
    String out = kindName(m_kind);
    // An empty reason leaves just the kind's name, e.g. "not found".
    if (!message().empty())
        out += u": " + message();
    return out;
}
