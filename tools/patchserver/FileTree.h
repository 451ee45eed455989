#pragma once

#include <string>

// The files below one root folder, as request paths name them. Request paths come from
// the network: a path that would leave the root is refused.
class FileTree {
public:
    explicit FileTree(std::string root) : m_root(std::move(root)) {}

    const std::string& root() const { return m_root; }
    // The file for a decoded request path ("/game/data/a.pak"; the query is not part of
    // it). Empty when the path is not a safe name (checkSafeName) or no regular file is there.
    std::string resolve(const std::string& path) const;

private:
    std::string m_root;
};
