/*
 * Finds and opens the TWAIN source manager library. DsmCandidates builds the ordered list of names
 * and paths, Load tries each one with LoadFile, and the first that opens and exports
 * DSM_ENTRY_NAME is kept. The TDsmModule that results owns the dlopen handle and closes it when it
 * is destroyed.
 */
#include "platform/twain/dsm_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kInstalledManager = "libtwaindsm.so";
constexpr const char* kSaneBridge = "libnumerak-sane-dsm.so";

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    // On Linux this link names the running executable. If it cannot be read, the empty path drops
    // the two candidates that are relative to the program.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::vector<std::string> DsmCandidates()
{
    // A set variable replaces every other candidate, even when its value is empty. The single
    // empty candidate is then refused by LoadFile, so Load returns null.
    if (const char* chosen = std::getenv("NUMERAK_TWAIN_DSM")) return {chosen};
    std::vector<std::string> names{kInstalledManager, kSaneBridge};
    const auto folder = ProgramFolder();
    if (!folder.empty()) {
        names.push_back((folder / kSaneBridge).string());
        names.push_back((folder / ".." / "lib" / "numerak" / kSaneBridge).string());
    }
    return names;
}

std::unique_ptr<TDsmModule> TDsmModule::LoadFile(const std::string& path)
{
    // A path is loaded only when the file is there; a bare name goes to the loader's search.
    if (path.empty()) return nullptr;
    if (path.find('/') != std::string::npos && !std::filesystem::is_regular_file(path)) return nullptr;
    // RTLD_NOW resolves every symbol at load time, so a library with missing dependencies fails
    // here and the next candidate is tried.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(handle, DSM_ENTRY_NAME));
    if (!entry) {
        // The handle is closed before returning null, so a rejected candidate is not left loaded.
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<TDsmModule>(new TDsmModule(handle, entry, path));
}

std::unique_ptr<TDsmModule> TDsmModule::Load()
{
    for (const auto& candidate : DsmCandidates())
        if (auto module = LoadFile(candidate)) return module;
    return nullptr;
}

TDsmModule::~TDsmModule() { dlclose(FHandle); }
