#pragma once

#include "kernel/String.h"

// Reads `key` ("FileVersion", "ProductName" ...) from the version resource of a Windows
// program or library: the string table of the first translation listed under
// "\VarFileInfo\Translation". Keys compare without regard to ASCII case, as Windows does.
// False when the path or key is empty, the file is not such a program (an ELF file has no
// version resource), it has no version resource, or the value is missing.
bool GetFileVersionString(const String& path, const String& key, String& out);
