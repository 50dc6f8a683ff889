/*
 * Derives each batch output path from a source path and an extension, then marks outputs that
 * several sources would share, so a caller can convert the first and skip the rest.
 */
#include "conversion/batch_naming.h"

#include <filesystem>
#include <map>

// The name is cut at its first dot, not its last: "a.b.png" with "gif" gives "a.gif". A name
// without a dot gets one, so "scan" gives "scan.gif".
std::string BatchTarget(const std::string& folder, const std::string& source, std::string extension)
{
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    const std::size_t slash = source.find_last_of('/');
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    const std::size_t dot = name.find('.');
    name = dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
    return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name + extension;
}

std::vector<std::size_t> BatchClashes(const std::vector<std::string>& targets)
{
    std::vector<std::size_t> clashes(targets.size(), NoClash);
    // Spelled differently, out/./a.png and out/a.png are still one file.
    std::map<std::string, std::size_t> owner;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // emplace keeps the first index for each normalised path, and later repeats get that
        // index.
        const auto [first, fresh] = owner.emplace(std::filesystem::path(targets[i]).lexically_normal().string(), i);
        if (!fresh) clashes[i] = first->second;
    }
    return clashes;
}
