/*
 * Writes the new content under a temporary name and only then renames it over the target, so path
 * changes in one step or not at all.
 */
#include "kernel/FileReplace.h"

#include "kernel/FileSystem.h"
#include "kernel/WinStream.h"
#include "platform/Files.h"

Status replaceThroughTemporary(const String& path, const String& temp,
                               const std::function<Status(const String& temp)>& write) {
    // Removes a temporary left by an earlier failed run, so write starts from nothing.
    deleteFile(temp);
    Status status = write(temp);
    if (status.ok()) {
        platform::SysError err;
        if (!platform::files().moveReplace(temp.toUtf8(), path.toUtf8(), &err))
            status = Status::fromSystem(err, u"renaming \"" + temp + u"\" to \"" + path + u"\"");
    }
    // Runs after either a failed write or a failed rename, so no temporary outlives a failure.
    if (!status.ok())
        deleteFile(temp);
    return status;
}

Status writeFileReplacing(const String& path, std::string_view bytes, const String& tempSuffix,
                          const std::function<void(const String& temp)>& prepare) {
    // WinStream::write takes a 32-bit size, so larger input is refused before any temporary
    // exists.
    if (bytes.size() > UINT32_MAX)
        return Status::TooLarge(u"\"" + path + u"\" would pass 4 GiB");
    return replaceThroughTemporary(path, path + tempSuffix, [&](const String& temp) {
        WinStream file;
        bool ok =
            file.open(temp, WinStream::kWrite) &&
            (bytes.empty() || file.write(bytes.data(), static_cast<uint32_t>(bytes.size()))) &&
            file.flush();
        // A file system may accept the writes and still store less.
        if (ok && file.size() != bytes.size())
            return Status::IOError(u"\"" + temp + u"\" kept fewer bytes than written");
        // A failed step that left no stream status of its own still gets an error naming the
        // temporary.
        Status status = ok ? Status::OK() : file.status();
        if (!ok && status.ok())
            status = Status::IOError(u"cannot write \"" + temp + u"\"");
        // Close runs even after a failure, but its error counts only when nothing earlier failed.
        if (!file.close() && status.ok())
            status = file.status();
        // prepare sees only a complete, flushed and closed temporary.
        if (status.ok() && prepare)
            prepare(temp);
        return status;
    });
}
