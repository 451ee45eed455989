#pragma once

#include "kernel/String.h"

// The installation's paths, in the program's Windows form. ExeDir is the program's folder
// with a trailing backslash; everything else derives from it.
const String& ExeDir();
// The program file's name without folder and extension ("Launcher").
const String& ExeBaseName();
// The program file's name as it lies in ExeDir ("Launcher.exe" on Windows, "Launcher" here).
const String& ExeFileName();
// An installation's files, from its folder (ExeDir unless given).
String ConfigPath(const String& installDir = ExeDir());
String GameBinDir(const String& installDir = ExeDir());
String CrashDumpPath();
extern const String GameExeName;
extern const String LaunchToken;

// Tests run a whole installation in a temporary folder: they point ExeDir there.
void SetExeDirForTesting(const String& dir);
