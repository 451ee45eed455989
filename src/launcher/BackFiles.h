#pragma once

// Files that an update could not write because a running program held them wait beside
// them under a ".back" name.

// Renames every "<name>.back" file of ExeDir over "<name>", logging "rename %s" or
// "rename %s fail" with the ".back" file's path. A failed rename stays for the next run.
void RestoreBackFiles();

// Deletes the launcher's own file left under its ".back" name ("Launcher.back" here,
// "Launcher.exe.back" on Windows), logging "deleteFile:%s". The start-up calls it unless
// the run is a restart, whose new launcher may still be running from that file.
void DeleteStaleLauncherBack();
