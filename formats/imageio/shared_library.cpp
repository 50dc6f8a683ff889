#include "formats/imageio/shared_library.h"

#include <dlfcn.h>

namespace {

std::string LoaderMessage()
{
    const char* message = dlerror();
    return message ? message : "unknown reason";
}

}  // namespace

TSharedLibrary::TSharedLibrary(std::string soname, std::string package)
    : FSoname(std::move(soname)), FPackage(std::move(package))
{
    // Local: its names must not bind code loaded later. Never unmapped: these libraries start
    // threads (Tesseract's OpenMP pool) and register exit handlers that would outlive the code.
    FHandle = dlopen(FSoname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!FHandle)
        throw ESharedLibraryError(FSoname + " cannot be loaded (install " + FPackage + "): " + LoaderMessage());
}

TSharedLibrary::~TSharedLibrary() { dlclose(FHandle); }

TSharedLibrary::TFunction TSharedLibrary::Function(const char* name) const
{
    dlerror();
    void* address = dlsym(FHandle, name);
    if (!address)
        throw ESharedLibraryError(FSoname + " has no " + name + " (install a current " + FPackage + "): " +
                                  LoaderMessage());
    return TFunction(address);
}
