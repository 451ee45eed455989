#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/IFileSystem.h"
#include "kernel/String.h"
#include "platform/SysError.h"

// The process-wide file system: the "FileSystem.dll" module's when it is present and
// exports "getFileSystem", otherwise the built-in one. Chosen once, thread-safe.
IFileSystem* getFileSystem();

// The program's own folder with a trailing backslash.
const String& programDir();

// True for "\x", "/x" and "C:\x".
bool isAbsolutePath(const String& path);
// Absolute paths unchanged; a relative one becomes program folder + "..\..\Data\" + "\" + path.
String resolvePath(const String& path);
// Writes "copy file:%s->%s code:%d\n" to the debugger output on failure.
bool copyFile(const String& from, const String& to, bool failIfExists);
bool deleteFile(const String& path);
// Replaces `to` in one step.
bool moveFile(const String& from, const String& to);
bool fileExists(const String& path);
// The whole of a small file the program keeps beside its configuration. False when it cannot
// be read or holds more than maxBytes: such a file is not one the program wrote.
bool readSmallFile(const String& path, uint64_t maxBytes, std::string& text);
// Forces the folder that holds path to the disk, so that a file made, removed or renamed
// there stays so across a power loss.
bool syncFolderOf(const String& path);
bool directoryExists(const String& path);
// Creates every missing directory of path; without lastIsDirectory the last component is
// a file name and is left out. False (with *err filled when given) at the first directory
// that could not be made; callers that only need a best effort ignore the result.
bool makeDirs(const String& path, bool lastIsDirectory, platform::SysError* err = nullptr);
// Walks root + relDir: files (relDir + name) whose name ends in filter, an extension such as
// ".pak" in any letter case (empty: all), in
// sorted order per folder, into subfolders unless topOnly; folders named "." or "..", or
// containing ".svn" or "AssetMgmt_data", and links to folders are not entered.
void listFiles(const String& root, const String& relDir, std::vector<String>& out,
               const String& filter, bool topOnly);
// Splits at the last separator (either kind): the folder with its separator, and the name.
String directoryOf(const String& path);
String fileNameOf(const String& path);
// Text for the debugger channel (kept out of the log).
void debugOutput(const String& text);
