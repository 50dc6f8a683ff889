// Libraries opened at run time: a found function is callable, and a missing library or function
// is an error that names the package to install.
#include "formats/imageio/shared_library.h"

#include <gtest/gtest.h>

#include <string>

TEST(SharedLibrary, FindsAndCallsAFunction)
{
    const TSharedLibrary libm("libm.so.6", "libc6");
    double (*const cosine)(double) = libm.Function("cos");
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, MissingLibraryOrFunctionNamesThePackage)
{
    try {
        TSharedLibrary missing("libnumerak-absent.so.9", "numerak-absent9");
        ADD_FAILURE() << "opened a library that does not exist";
    } catch (const ESharedLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("libnumerak-absent.so.9 cannot be loaded (install numerak-absent9)"),
                  std::string::npos) << e.what();
    }
    const TSharedLibrary libm("libm.so.6", "libc6");
    try {
        libm.Function("numerak_no_such_function");
        ADD_FAILURE() << "found a function that does not exist";
    } catch (const ESharedLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("libm.so.6 has no numerak_no_such_function (install a current libc6)"),
                  std::string::npos) << e.what();
    }
}
