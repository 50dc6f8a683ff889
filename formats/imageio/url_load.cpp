// LoadFromURL over libcurl: "http://host[:port]/path", fetched with one GET into memory.
// libcurl is opened on the first such load, so that other runs do not load it and its TLS stack.

#include "formats/imageio/image_io.h"
#include "formats/imageio/shared_library.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace {

struct TDownload {
    TMemoryStream Body;
    int64_t Limit;
    bool TooLarge = false;
};

size_t ReceiveBody(char* data, size_t size, size_t count, void* user)
{
    auto* d = static_cast<TDownload*>(user);
    const int64_t n = int64_t(size * count);
    if (d->Body.Size() + n > d->Limit) {
        d->TooLarge = true;
        return 0;  // stops the transfer
    }
    return size_t(d->Body.Write(data, n));
}

// The entry points of libcurl used here. One per process, opened and initialised on the first
// http:// load and kept until exit.
class TCurl {
    TSharedLibrary FLibrary{"libcurl.so.4", "libcurl4"};

public:
    // Throws ESharedLibraryError when libcurl is missing; a later call then tries again.
    static const TCurl& Get()
    {
        static const TCurl curl;
        return curl;
    }

    decltype(&curl_global_init) GlobalInit = FLibrary.Function("curl_global_init");
    decltype(&curl_global_cleanup) GlobalCleanup = FLibrary.Function("curl_global_cleanup");
    decltype(&curl_easy_init) EasyInit = FLibrary.Function("curl_easy_init");
    decltype(&curl_easy_setopt) EasySetopt = FLibrary.Function("curl_easy_setopt");
    decltype(&curl_easy_perform) EasyPerform = FLibrary.Function("curl_easy_perform");
    decltype(&curl_easy_getinfo) EasyGetinfo = FLibrary.Function("curl_easy_getinfo");
    decltype(&curl_easy_cleanup) EasyCleanup = FLibrary.Function("curl_easy_cleanup");

private:
    TCurl() { GlobalInit(CURL_GLOBAL_DEFAULT); }
    ~TCurl() { GlobalCleanup(); }
};

struct TCurlDeleter {
    void operator()(CURL* c) const { TCurl::Get().EasyCleanup(c); }
};

}  // namespace

void TImageIO::LoadFromURL(const std::string& url)
{
    const std::string rest = url.substr(std::min<size_t>(7, url.size()));
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        Aborting = true;
        return DoFinishWork();
    }
    std::string host = rest.substr(0, slash);
    long port = 80;
    if (const size_t colon = host.find(':'); colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        host.erase(colon);
        bool numeric = !digits.empty() && digits.size() <= 5;
        for (char c : digits) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
        if (numeric) port = std::stol(digits);  // else the default, as for a missing port
    }
    const std::string address = "http://" + host + rest.substr(slash);

    const TCurl* api = nullptr;
    try {
        api = &TCurl::Get();
    } catch (const ESharedLibraryError& e) {
        // Like a file that cannot be opened: the load fails and the caller learns why.
        Aborting = true;
        DoFinishWork();
        throw EFOpenError("Cannot open \"" + url + "\": " + e.what());
    }

    std::unique_ptr<CURL, TCurlDeleter> curl(api->EasyInit());
    // The whole body is held in memory: keep it within what a reader could accept.
    TDownload download{TMemoryStream(), Params.MaxImageBytes + (int64_t(64) << 20)};
    bool fetched = false;
    if (curl) {
        CURL* c = curl.get();
        api->EasySetopt(c, CURLOPT_URL, address.c_str());
        api->EasySetopt(c, CURLOPT_PORT, port);
        api->EasySetopt(c, CURLOPT_PROTOCOLS_STR, "http");
        api->EasySetopt(c, CURLOPT_USERAGENT, "Mozilla/4.*");
        api->EasySetopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        api->EasySetopt(c, CURLOPT_HTTPGET, 1L);
        api->EasySetopt(c, CURLOPT_WRITEFUNCTION, ReceiveBody);
        api->EasySetopt(c, CURLOPT_WRITEDATA, &download);
        api->EasySetopt(c, CURLOPT_NOSIGNAL, 1L);
        // A stalled server must not hang the program.
        api->EasySetopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
        api->EasySetopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api->EasySetopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
        api->EasySetopt(c, CURLOPT_PROXY, ProxyAddress.c_str());  // "" means direct
        if (!ProxyAddress.empty() && !ProxyUser.empty()) {
            api->EasySetopt(c, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            api->EasySetopt(c, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
        }
        long status = 0;
        if (api->EasyPerform(c) == CURLE_OK && api->EasyGetinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
            fetched = status >= 200 && status < 300 && !download.TooLarge;
    }
    if (!fetched) {
        // A failed request is a failed load, not an empty success.
        Aborting = true;
        return DoFinishWork();
    }
    download.Body.SetPosition(0);
    LoadFromStream(download.Body);
}
