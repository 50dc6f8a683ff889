// Loads from "http://" names through a small HTTP server of the test's own on the loopback
// address: the request the server receives, a good image, and the ways a download fails.
#include "formats/bmp/bmp.h"
#include "formats/imageio/image_io.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers each connection with the body registered for its path (404 otherwise), keeps the
// first request it received and counts them. Runs until destroyed.
class TLoopbackServer {
public:
    // Binds a listening socket to the loopback address with port 0, so the system picks a free
    // port, which getsockname then reads back. The serving thread starts only after the port is
    // known.
    explicit TLoopbackServer(std::map<std::string, std::string> bodies) : FBodies(std::move(bodies))
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListener, 4) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback socket");
        // sin_port is in network byte order, hence ntohs.
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    // shutdown makes the blocked accept in Serve fail, so its loop returns and join can finish.
    ~TLoopbackServer()
    {
        ::shutdown(FListener, SHUT_RDWR);
        ::close(FListener);
        FThread.join();
    }
    int Port() const { return FPort; }
    // The readers lock FMutex because Serve writes these fields on its own thread.
    std::string FirstRequest()
    {
        std::lock_guard lock(FMutex);
        return FFirstRequest;
    }
    int RequestCount()
    {
        std::lock_guard lock(FMutex);
        return FRequestCount;
    }

private:
    void Serve()
    {
        for (;;) {
            // A negative result, as after shutdown in the destructor, ends the thread.
            const int client = ::accept(FListener, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            // Reads until the blank line that ends the HTTP headers, or until the peer stops
            // sending; any request body is ignored.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, size_t(n));
            }
            {
                std::lock_guard lock(FMutex);
                // Only the first request's text is kept; later ones are only counted.
                if (FFirstRequest.empty()) FFirstRequest = request;
                ++FRequestCount;
            }
            // The path is the second word of the request line; for example, "GET /empty HTTP/1.1"
            // gives "/empty".
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            const auto found = FBodies.find(path);
            const std::string body = found == FBodies.end() ? "not here" : found->second;
            // Each reply carries Content-Length and Connection: close, and the socket is closed
            // after sending, so each connection serves one request.
            const std::string reply = std::string(found == FBodies.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                                      "\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body;
            for (size_t sent = 0; sent < reply.size();) {
                // MSG_NOSIGNAL keeps a client that has gone away from raising SIGPIPE in the test
                // process; a failed send simply drops the rest of the reply.
                const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            ::close(client);
        }
    }

    // Serve reads this without the lock; it is filled in the constructor before the thread starts
    // and is not changed afterwards.
    std::map<std::string, std::string> FBodies;
    int FListener = -1;
    int FPort = 0;
    std::mutex FMutex;
    std::string FFirstRequest;
    int FRequestCount = 0;
    std::thread FThread;
};

// A 24-bit BMP of the shared test pattern.
std::string SmallBmp(int width, int height)
{
    // Builds the bitmap pixel by pixel from the pattern's RGB triples, writes it as BMP into
    // memory, and returns those bytes.
    const test_support::TRgbImage pattern = test_support::Pattern(width, height);
    TIEBitmap bitmap;
    test_support::Fill24(bitmap, width, height, [&](int x, int y) {
        const uint8_t* p = &pattern.rgb[3 * (size_t(y) * width + x)];
        return CreateRGB(p[0], p[1], p[2]);
    });
    TIOParamsVals params;
    TMemoryStream out;
    test_support::TTestProgress progress;
    WriteBmp({out, bitmap, params, progress.Rec});
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

}  // namespace

TEST(UrlLoad, DownloadsWithOneGetAndLoadsTheBytes)
{
    std::string request;
    {
        TLoopbackServer server({{"/scans/page.bmp", SmallBmp(7, 5)}});
        TImageIO io;
        int finished = 0;
        io.OnFinishWork = [&] { ++finished; };
        io.LoadFromFile("HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/scans/page.bmp");
        EXPECT_FALSE(io.Aborting);
        EXPECT_TRUE(test_support::ImagesMatch(test_support::ToRgb(*io.IEBitmap()), test_support::Pattern(7, 5)));
        EXPECT_EQ(io.Params.FileType, ftBMP);
        // The check allows more than one finish call during a download.
        EXPECT_GE(finished, 1);
        EXPECT_EQ(server.RequestCount(), 1);
        // The request is copied out while the server still exists; leaving the block destroys it
        // and joins its thread.
        request = server.FirstRequest();
    }
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /scans/page.bmp HTTP/1.1");
    // The loader must send exactly this User-Agent header line.
    EXPECT_NE(request.find("User-Agent: Mozilla/4.*\r\n"), std::string::npos) << request;
}

TEST(UrlLoad, FailedDownloadsAbortAndFinish)
{
    // /missing.bmp is not registered, so it gets a 404. /empty returns a zero-length body, and
    // /text returns a body that is no image.
    TLoopbackServer server({{"/empty", ""}, {"/text", "just some text, not an image"}});
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    // A port nobody listens on: the server's own port once it is closed.
    int closedPort = 0;
    {
        TLoopbackServer gone({});
        closedPort = gone.Port();
    }
    // The last URL has no port and no path.
    for (const std::string& url : {base + "/missing.bmp", base + "/empty", base + "/text",
                                   "http://127.0.0.1:" + std::to_string(closedPort) + "/page.bmp",
                                   std::string("http://127.0.0.1")}) {
        SCOPED_TRACE(url);
        TImageIO io;
        // The bitmap is filled beforehand so that every failure path starts from a non-empty
        // image.
        io.IEBitmap()->Allocate(3, 3, ipf24RGB);
        int finished = 0;
        io.OnFinishWork = [&] { ++finished; };
        io.LoadFromFile(url);
        EXPECT_TRUE(io.Aborting);
        EXPECT_GE(finished, 1);
    }
}
