#pragma once
// Loads the TWAIN source manager module and finds its entry point. Qt-free.
// Candidates, first found wins: $NUMERAK_TWAIN_DSM alone when it is set (so a test or a user
// can point at one manager, or at none); otherwise an installed libtwaindsm.so, then our SANE
// bridge libnumerak-sane-dsm.so (searched by the loader's path, then beside the program and in
// ../lib/numerak). A module without "DSM_Entry" is closed again and skipped.

#include "platform/twain/twain_types.h"

#include <memory>
#include <string>
#include <vector>

class TDsmModule {
public:
    ~TDsmModule();
    TDsmModule(const TDsmModule&) = delete;
    TDsmModule& operator=(const TDsmModule&) = delete;

    // The first candidate that loads and exports the entry point, or null.
    static std::unique_ptr<TDsmModule> Load();
    // Loads exactly this file; null when it is missing or lacks the entry point.
    static std::unique_ptr<TDsmModule> LoadFile(const std::string& path);

    DSMENTRYPROC Entry() const { return FEntry; }
    const std::string& Path() const { return FPath; }

private:
    TDsmModule(void* handle, DSMENTRYPROC entry, std::string path)
        : FHandle(handle), FEntry(entry), FPath(std::move(path)) {}
    void* FHandle;
    DSMENTRYPROC FEntry;
    std::string FPath;
};

// The file names tried by Load, in order.
std::vector<std::string> DsmCandidates();
