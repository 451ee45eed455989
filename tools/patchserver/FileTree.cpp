#include "FileTree.h"

#include "kernel/SafeName.h"
#include "platform/Files.h"

std::string FileTree::resolve(const std::string& path) const {
    // Empty segments ("//", a leading "/") carry no meaning in a request path; what remains
    // must be a safe name below the root.
    std::string name;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos) {
            if (!name.empty())
                name += '/';
            name.append(path, pos, end - pos);
        }
        pos = end + 1;
    }
    if (!checkSafeName(std::string_view(name)).ok())
        return {};
    std::string file = m_root + '/' + name;
    return platform::systemFiles().isFile(file) ? file : std::string();
}
