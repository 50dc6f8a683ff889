/*
 * Creates a unique folder under the system temporary directory with mkdtemp and removes it,
 * contents included, on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "numerak-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    FRoot = pattern;
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(FRoot, ignored);
}

std::string TTempDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = *this / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

size_t TTempDir::Count() const
{
    // Counts only the folder's direct entries, not those in subfolders.
    return size_t(std::distance(std::filesystem::directory_iterator(FRoot), {}));
}

}  // namespace test_support
