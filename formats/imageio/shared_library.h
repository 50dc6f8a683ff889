#pragma once
// A shared library opened at run time, for the dependencies that only some runs need (libcurl
// for http:// names, Tesseract for OCR): linking them would make every start load their whole
// dependency tree. The handle is released when the object is destroyed; the library itself
// stays mapped until the process ends, so nothing it left behind can run into unmapped code.

#include <stdexcept>
#include <string>

// The library or one of its symbols is missing; the message names the package to install.
class ESharedLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSharedLibrary {
public:
    // soname: the versioned file name whose interface the caller was built against
    // ("libcurl.so.4"); package: the distribution package that provides it ("libcurl4").
    // Throws ESharedLibraryError when it cannot be opened.
    TSharedLibrary(std::string soname, std::string package);
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // The address of a function, converting to the pointer type it is assigned to; declare that
    // type from the library's header, e.g. decltype(&curl_easy_init), so that the header's
    // declaration is used without linking the library.
    class TFunction {
    public:
        explicit TFunction(void* address) : FAddress(address) {}
        template <typename F>
        operator F*() const
        {
            return reinterpret_cast<F*>(FAddress);
        }

    private:
        void* FAddress;
    };

    // The function called name. Throws ESharedLibraryError when the library lacks it.
    TFunction Function(const char* name) const;

private:
    void* FHandle;
    std::string FSoname;
    std::string FPackage;
};
