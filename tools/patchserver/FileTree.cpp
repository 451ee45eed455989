#include "FileTree.h"

#include "platform/Files.h"

std::string FileTree::resolve(const std::string& path) const {
    std::string file = m_root;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        // The platform reads a backslash as a separator too, and Windows a colon as a drive.
        if (part == ".." || part.find_first_of(":\\") != std::string::npos ||
            part.find('\0') != std::string::npos)
            return {};
        file += '/';
        file += part;
    }
    return platform::files().isFile(file) ? file : std::string();
}
