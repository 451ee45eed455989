/*
 * Path helpers and thin wrappers over platform::files(), which turn String paths into UTF-8 for
 * the host. getFileSystem and programDir compute their values once in function-local statics, so
 * the module lookup and the executable query run only on the first call. resolvePath anchors
 * relative paths under the program folder's data root. listFiles, makeDirs, directoryOf and
 * fileNameOf accept either separator.
 */
#include "kernel/FileSystem.h"

#include <mutex>

#include "kernel/DefaultFileSystem.h"
#include "kernel/TextConstants.h"
#include "kernel/WinStream.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/System.h"

namespace {

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Returns the later of the two separators, or npos when neither occurs: "a/b\c" gives 3.
size_t lastSeparator(const String& path) {
    size_t a = path.rfind(u'\\');
    size_t b = path.rfind(u'/');
    if (a == String::npos)
        return b;
    if (b == String::npos)
        return a;
    return a > b ? a : b;
}

}  // namespace

IFileSystem* getFileSystem() {
    // Runs once. A module that loads but yields no file system is unloaded again, and the built-in
    // singleton serves instead.
    static IFileSystem* chosen = [] {
        IFileSystem* fs = nullptr;
        if (auto module = platform::modules().load("FileSystem.dll")) {
            using Export = IFileSystem* (*)();
            if (auto fn =
                    reinterpret_cast<Export>(platform::modules().symbol(module, "getFileSystem"))) {
                fs = fn();
            }
            if (!fs)
                platform::modules().unload(module);
        }
        return fs ? fs : &DefaultFileSystem::instance();
    }();
    return chosen;
}

const String& programDir() {
    static const String dir = [] {
        String exe = String::fromUtf8(platform::system().executablePath());
        return directoryOf(exe);
    }();
    return dir;
}

// The character after the colon is not checked, so "C:x" also counts as absolute.
bool isAbsolutePath(const String& path) {
    if (path.empty())
        return false;
    if (isSeparator(path[0]))
        return true;
    return path.size() >= 2 && path[1] == u':' &&
           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

String resolvePath(const String& path) {
    if (isAbsolutePath(path))
        return path;
    // A relative path is joined as is; its "." or ".." parts are not resolved here.
    return programDir() + text::kDataRoot + text::kBackslash + path;
}

bool copyFile(const String& from, const String& to, bool failIfExists) {
    platform::SysError err;
    if (platform::files().copyFile(from.toUtf8(), to.toUtf8(), failIfExists, &err))
        return true;
    debugOutput(String::format(u"copy file:%s->%s code:%d\n", from, to, err.code));
    return false;
}

bool deleteFile(const String& path) {
    return platform::files().removeFile(path.toUtf8(), nullptr);
}

bool moveFile(const String& from, const String& to) {
    return platform::files().moveReplace(from.toUtf8(), to.toUtf8(), nullptr);
}

bool syncFolderOf(const String& path) {
    String folder = directoryOf(path);
    // A path with no separator lies in the current folder, so "." is synced then.
    return platform::files().syncDirectory(folder.empty() ? std::string(".") : folder.toUtf8(),
                                           nullptr);
}

bool fileExists(const String& path) {
    return platform::files().isFile(path.toUtf8());
}

bool readSmallFile(const String& path, uint64_t maxBytes, std::string& text) {
    WinStream file;
    // A file over maxBytes is refused before the buffer is sized, so an oversized file costs no
    // memory.
    if (!file.open(path, WinStream::kRead) || file.size() > maxBytes)
        return false;
    text.assign(static_cast<size_t>(file.size()), '\0');
    // An empty file succeeds without a read; any other file must deliver exactly its reported
    // size.
    return text.empty() || file.readExactly(text.data(), static_cast<uint32_t>(text.size()));
}

bool directoryExists(const String& path) {
    return platform::files().isDirectory(path.toUtf8());
}

bool makeDirs(const String& path, bool lastIsDirectory, platform::SysError* err) {
    // Without lastIsDirectory, work stops at the last separator, so "a\b\c.txt" creates "a" and
    // then "a\b". A path with no separator, or whose only one comes first, needs nothing.
    size_t end = lastIsDirectory ? path.size() : lastSeparator(path);
    if (end == String::npos || end == 0)
        return true;
    // Prefixes are cut only at a separator or at end, and never just after another separator, so a
    // doubled separator yields no empty-named folder.
    for (size_t i = 1; i <= end; ++i) {
        if (i < end && !isSeparator(path[i]))
            continue;
        if (isSeparator(path[i - 1]))
            continue;
        String prefix = path.substr(0, i);
        if (prefix.size() == 2 && prefix[1] == u':')
            continue;  // a drive
        std::string native = prefix.toUtf8();
        // Another thread may make the same folder at the same moment.
        if (!platform::files().isDirectory(native) &&
            !platform::files().createDirectory(native, err) &&
            !platform::files().isDirectory(native))
            return false;
    }
    return true;
}

void listFiles(const String& root, const String& relDir, std::vector<String>& out,
               const String& filter, bool topOnly) {
    String base = root;
    // Adds a backslash to a root that lacks a trailing separator, so root and relDir join
    // correctly.
    if (!base.empty() && !isSeparator(base.back()))
        base += u'\\';
    String folder = base + relDir;
    std::vector<platform::DirEntry> entries;
    // A folder that cannot be listed contributes nothing and reports no error.
    if (!platform::files().listDirectory(folder.toUtf8(), entries, nullptr))
        return;
    String prefix = relDir;
    if (!prefix.empty() && !isSeparator(prefix.back()))
        prefix += u'\\';
    for (const auto& entry : entries) {
        String name = String::fromUtf8(entry.name);
        if (entry.isDirectory) {
            // Links to folders are never followed, which also keeps a looping link from recursing
            // without end.
            if (topOnly || entry.isSymlink)
                continue;
            if (name == u"." || name == u"..")
                continue;
            if (name.contains(u".svn") || name.contains(u"AssetMgmt_data"))
                continue;
            // Recursion keeps root fixed and grows relDir, so every result is relative to the
            // top-level root.
            listFiles(root, prefix + name + text::kBackslash, out, filter, topOnly);
            continue;
        }
        // Entries whose archive flag is clear are skipped even when their name matches.
        if (!entry.archive)
            continue;
        // An extension, not a part of the name: "base.pak.bak" is no pack.
        if (!filter.empty() &&
            (name.size() <= filter.size() ||
             name.substr(name.size() - filter.size()).toLower() != filter.toLower()))
            continue;
        // With filter ".pak", "Base.PAK" is kept but a name that is only ".pak" is not, since the
        // name must be longer than the filter.
        out.push_back(prefix + name);
    }
}

String directoryOf(const String& path) {
    size_t sep = lastSeparator(path);
    // The folder keeps its separator: "a\b.txt" gives "a\" and "b.txt". With no separator the
    // folder is empty and the name is the whole path.
    return sep == String::npos ? String() : path.substr(0, sep + 1);
}

String fileNameOf(const String& path) {
    size_t sep = lastSeparator(path);
    return sep == String::npos ? path : path.substr(sep + 1);
}

void debugOutput(const String& text) {
    platform::system().debugOutput(text.toUtf8());
}
