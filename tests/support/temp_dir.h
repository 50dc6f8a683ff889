#pragma once
// A fresh folder per use, removed with its content at the end of its scope.

#include <filesystem>
#include <string>

namespace test_support {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Root() const { return FRoot; }
    // The full name of a file in the folder.
    std::string operator/(const std::string& name) const { return (FRoot / name).string(); }
    // Writes bytes into a file of the folder; its full name.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // How many entries the folder holds.
    size_t Count() const;

private:
    std::filesystem::path FRoot;
};

}  // namespace test_support
