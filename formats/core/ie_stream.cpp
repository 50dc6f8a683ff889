#include "formats/core/ie_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t ClampedTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size)
{
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
    int64_t target = base + offset;
    return target < 0 ? 0 : target;
}

std::string ErrorText(const std::string& what, const std::string& fileName)
{
    return what + " \"" + fileName + "\": " + std::strerror(errno);
}

// Sends written bytes on their way to the disk without waiting, so that the sync at commit
// finds little left to do: a page file is stored while its next rows are still being coded.
void StartWriteback(int fd, int64_t offset, int64_t count)
{
    ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

constexpr size_t ReadBufferSize = size_t(64) << 10;
constexpr size_t WriteBufferSize = size_t(256) << 10;

// pread until count bytes, the end of the file or an error; returns the bytes read.
int64_t ReadAt(int fd, uint8_t* out, int64_t count, int64_t offset)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, out + done, size_t(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// pwrite until count bytes or an error; returns the bytes written.
int64_t WriteAt(int fd, const uint8_t* in, int64_t count, int64_t offset)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd, in + done, size_t(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

}  // namespace

// --- TMemoryStream

TMemoryStream::TMemoryStream(const void* data, size_t size)
    : FData(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    int64_t left = Size() - FPosition;
    int64_t n = std::min(count, left);
    if (n <= 0) return 0;
    std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (FPosition > Size()) FData.resize(size_t(FPosition));  // a gap after a seek reads as zeros
    // Overwrite what exists, append the rest: appending copies once (no zero-fill first) and
    // grows geometrically, so row-by-row writers stay linear.
    const int64_t overlap = std::min(count, Size() - FPosition);
    if (overlap > 0) std::memcpy(FData.data() + FPosition, in, size_t(overlap));
    FData.insert(FData.end(), in + overlap, in + count);
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = ClampedTarget(offset, origin, FPosition, Size());
    return FPosition;
}

// --- TFileReadStream

TFileReadStream::TFileReadStream(const std::string& fileName)
{
    FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) throw EFOpenError(ErrorText("Cannot open file", fileName));
    struct stat st{};
    if (::fstat(FFd, &st) != 0 || S_ISDIR(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : errno;
        std::string text = ErrorText("Cannot open file", fileName);
        ::close(FFd);
        throw EFOpenError(text);
    }
    FSize = st.st_size;
    // Left uninitialised: every byte is read before it is used.
    FBuffer.reset(new uint8_t[ReadBufferSize]);
}

TFileReadStream::~TFileReadStream()
{
    if (FFd >= 0) ::close(FFd);
}

int64_t TFileReadStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t offset = FPosition + done;
        const int64_t buffered = FBufferStart + FBufferLength - offset;
        if (offset >= FBufferStart && buffered > 0) {
            const int64_t n = std::min(buffered, count - done);
            std::memcpy(out + done, FBuffer.get() + (offset - FBufferStart), size_t(n));
            done += n;
        } else if (count - done >= int64_t(ReadBufferSize)) {
            done += ReadAt(FFd, out + done, count - done, offset);  // large reads go straight in
            break;
        } else {
            FBufferLength = ReadAt(FFd, FBuffer.get(), int64_t(ReadBufferSize), offset);
            FBufferStart = offset;
            if (FBufferLength == 0) break;
        }
    }
    FPosition += done;
    return done;
}

int64_t TFileReadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = ClampedTarget(offset, origin, FPosition, FSize);
    return FPosition;
}

// --- TAtomicFileWriteStream

TAtomicFileWriteStream::TAtomicFileWriteStream(const std::string& fileName) : FTarget(fileName)
{
    // Through a symbolic link the file it names is replaced, not the link, as an in-place write
    // would do.
    struct stat link{};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            FTarget = real;
            std::free(real);
        }
    }
    struct stat st{};
    const bool replacing = ::stat(FTarget.c_str(), &st) == 0;
    // A read-only file (no write permission for anyone) stays as it is, also for root, and so
    // does one this user may not write: a rename in a writable folder would replace it anyway.
    if (replacing && (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(FTarget.c_str(), W_OK) != 0))
        throw EFCreateError(ErrorText("Cannot create file", fileName));
    size_t slash = FTarget.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    FTempName = folder + "." + base + ".XXXXXX";
    FFd = ::mkostemp(FTempName.data(), O_CLOEXEC);
    if (FFd < 0) throw EFCreateError(ErrorText("Cannot create file", fileName));
    // Keep the mode of the file being replaced; a new file gets the usual 0666 less umask.
    mode_t mode;
    if (replacing) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(FFd, mode);
    FBuffer.reserve(WriteBufferSize);
}

TAtomicFileWriteStream::~TAtomicFileWriteStream()
{
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTempName.c_str());
    }
}

bool TAtomicFileWriteStream::Flush()
{
    if (!FBuffer.empty() && !FFailed) {
        if (WriteAt(FFd, FBuffer.data(), int64_t(FBuffer.size()), FBufferStart) != int64_t(FBuffer.size()))
            FFailed = true;
        else
            StartWriteback(FFd, FBufferStart, int64_t(FBuffer.size()));
    }
    FBuffer.clear();
    return !FFailed;
}

int64_t TAtomicFileWriteStream::Read(void* buffer, int64_t count)
{
    if (FFd < 0 || !Flush()) return 0;
    const int64_t done = ReadAt(FFd, static_cast<uint8_t*>(buffer), count, FPosition);
    FPosition += done;
    return done;
}

int64_t TAtomicFileWriteStream::Write(const void* buffer, int64_t count)
{
    if (FFd < 0 || FFailed || count <= 0) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    // The buffer holds one contiguous stretch; a write elsewhere, or one that overflows it,
    // sends it out first.
    if (FPosition != FBufferStart + int64_t(FBuffer.size()) || FBuffer.size() + size_t(count) > WriteBufferSize) {
        if (!Flush()) return 0;
        FBufferStart = FPosition;
    }
    int64_t done = count;
    if (size_t(count) >= WriteBufferSize) {
        done = WriteAt(FFd, in, count, FPosition);
        if (done < count) FFailed = true;
        else StartWriteback(FFd, FPosition, count);
    } else {
        FBuffer.insert(FBuffer.end(), in, in + count);
    }
    FPosition += done;
    FSize = std::max(FSize, FPosition);
    return done;
}

int64_t TAtomicFileWriteStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = ClampedTarget(offset, origin, FPosition, FSize);
    return FPosition;
}

bool TAtomicFileWriteStream::Commit()
{
    if (FFd < 0) return false;
    // The sync keeps the replaced file safe: without it a crash soon after the rename can leave
    // an empty or partial file where the old one was.
    bool ok = Flush() && ::fsync(FFd) == 0;
    ok = ::close(FFd) == 0 && ok;
    FFd = -1;
    if (ok && ::rename(FTempName.c_str(), FTarget.c_str()) == 0) return true;
    ::unlink(FTempName.c_str());
    return false;
}
