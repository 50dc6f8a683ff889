/*
 * Tests three stream types against their expected byte-level behaviour: a growable memory stream,
 * a buffered file reader and an atomic file writer. The atomic writer must leave the target
 * untouched until Commit, leave nothing behind when it is abandoned or cannot be created, and
 * write through symbolic links. The file streams are checked with pieces of many sizes, seeks back
 * into bytes already written, and jumps around while reading. Every file test works inside a
 * TTempDir, so directory entry counts show whether any temporary file survived.
 */
#include "formats/core/ie_stream.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using test_support::TTempDir;

// Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(StreamTest, MemoryStreamReadsWritesAndClampsSeeks)
{
    TMemoryStream s;
    EXPECT_EQ(s.Write("abcdef", 6), 6);
    // From position 6, a seek 100 bytes back clamps to 0 rather than going negative.
    EXPECT_EQ(s.Seek(-100, soCurrent), 0);
    s.Seek(2, soBeginning);
    // Overwriting inside the data does not grow it: "abcdef" becomes "abXYef" and the size stays
    // 6.
    EXPECT_EQ(s.Write("XY", 2), 2);
    EXPECT_EQ(s.Size(), 6);
    // Zero-filled, so the byte after the six read ones ends the string for EXPECT_STREQ.
    char buffer[10] = {};
    s.SetPosition(0);
    EXPECT_EQ(s.Read(buffer, 10), 6);
    EXPECT_STREQ(buffer, "abXYef");
    EXPECT_EQ(s.Read(buffer, 1), 0);
    s.Seek(10, soBeginning);  // past the end: a write fills the gap
    s.Write("Z", 1);
    // Position 10 plus one written byte gives size 11.
    EXPECT_EQ(s.Size(), 11);
    // ReadBuffer is all or nothing: asking for 3 bytes from a 2-byte stream reports false.
    EXPECT_FALSE(TMemoryStream("ab", 2).ReadBuffer(buffer, 3));
}

TEST(StreamTest, FileReadStreamReportsMissingFileByName)
{
    try {
        TFileReadStream s("/nonexistent/file.bmp");
        // Reached only if the constructor did not throw.
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/file.bmp"), std::string::npos);
    }
}

TEST(StreamTest, AtomicWriteReplacesOnlyOnCommit)
{
    TTempDir dir;
    const fs::path target = dir.Root() / "image.bmp";
    std::ofstream(target) << "old";
    {
        TAtomicFileWriteStream s(target.string());
        s.Write("new content", 11);
        // Written bytes are not yet visible in the target while the stream is open.
        EXPECT_EQ(ReadAll(target), "old");
    }  // abandoned
    EXPECT_EQ(ReadAll(target), "old");
    // Only the target remains, so the abandoned stream removed whatever it had created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), {}), 1) << "temporary file left behind";
    {
        TAtomicFileWriteStream s(target.string());
        s.Write("new content", 11);
        s.Seek(0, soBeginning);
        s.Write("N", 1);
        // Overwriting the first byte keeps the size at 11.
        EXPECT_EQ(s.Size(), 11);
        EXPECT_TRUE(s.Commit());
    }
    EXPECT_EQ(ReadAll(target), "New content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), {}), 1);

    TFileReadStream r(target.string());
    EXPECT_EQ(r.Size(), 11);
    char c;
    // One byte back from the end lands on the final 't' of "New content".
    r.Seek(-1, soEnd);
    EXPECT_TRUE(r.ReadBuffer(&c, 1));
    EXPECT_EQ(c, 't');
}

// Writers emit rows and headers in pieces of every size and seek back to patch headers; readers
// take a few bytes at a time and jump around. The buffers must keep every byte where it belongs.
TEST(StreamTest, FileStreamsKeepBytesInPlaceAcrossTheirBuffers)
{
    TTempDir dir;
    const fs::path target = dir.Root() / "pieces.bin";
    std::string expected;
    {
        TAtomicFileWriteStream s(target.string());
        uint32_t seed = 7;
        // Pieces from 1 byte to past the write buffer, so that some go straight out.
        for (int64_t size : {1, 3, 4096, 100000, 300000, 5, 262144, 700000, 2}) {
            std::string piece(size_t(size), '\0');
            // Each byte is the high byte of a linear congruential step, so the content is
            // deterministic but varied.
            for (char& c : piece) c = char((seed = seed * 1103515245u + 12345u) >> 24);
            EXPECT_EQ(s.Write(piece.data(), size), size);
            expected += piece;
        }
        // The pieces add up to 1366251 bytes.
        EXPECT_EQ(s.Size(), int64_t(expected.size()));
        s.SetPosition(2);  // patch inside what may still be buffered
        s.Write("HDR", 3);
        expected.replace(2, 3, "HDR");
        // Offset 400000 lies inside the 300000-byte piece, which spans 104100 to 404100.
        s.SetPosition(400000);  // and inside what already went out
        s.Write("MID", 3);
        expected.replace(400000, 3, "MID");
        char back[3];
        s.SetPosition(2);
        // Reading back through the writer must return the patched bytes.
        ASSERT_EQ(s.Read(back, 3), 3);
        EXPECT_EQ(std::string(back, 3), "HDR");
        s.Seek(0, soEnd);
        s.Write("END", 3);
        expected += "END";
        EXPECT_EQ(s.Position(), int64_t(expected.size()));
        ASSERT_TRUE(s.Commit());
    }
    ASSERT_EQ(ReadAll(target), expected);

    TFileReadStream r(target.string());
    std::string got(expected.size(), '\0');
    int64_t at = 0;
    // These reads total 331084 bytes, with sizes chosen around 65536.
    for (int64_t size : {1, 2, 65535, 3, 200000, 65536, 7}) {
        ASSERT_EQ(r.Read(got.data() + at, size), size);
        at += size;
    }
    // Asking for 10 bytes past the end returns only the count that remains.
    ASSERT_EQ(r.Read(got.data() + at, int64_t(got.size()) - at + 10), int64_t(got.size()) - at);
    EXPECT_EQ(got, expected);
    char c[4];
    r.SetPosition(400000);  // back into a window read long ago
    ASSERT_TRUE(r.ReadBuffer(c, 3));
    EXPECT_EQ(std::string(c, 3), "MID");
    r.SetPosition(3);
    ASSERT_TRUE(r.ReadBuffer(c, 2));
    // "HDR" starts at 2, so offsets 3 and 4 hold "DR".
    EXPECT_EQ(std::string(c, 2), "DR");
    r.Seek(-2, soEnd);
    // Only 2 bytes remain after the seek, so the first read is short and the next returns 0.
    EXPECT_EQ(r.Read(c, 4), 2);
    EXPECT_EQ(r.Read(c, 1), 0);
}

TEST(StreamTest, AtomicWriteIntoMissingFolderThrowsCreateError)
{
    EXPECT_THROW(TAtomicFileWriteStream("/nonexistent/folder/x.bmp"), EFCreateError);
}

TEST(StreamTest, AtomicWriteGoesThroughLinksAndLeavesReadOnlyFiles)
{
    TTempDir dir;
    const fs::path real = dir.Root() / "real.bmp", link = dir.Root() / "link.bmp";
    std::ofstream(real) << "old";
    // The link target is a bare file name, resolved relative to the link's own folder.
    fs::create_symlink(real.filename(), link);
    {
        TAtomicFileWriteStream s(link.string());
        s.Write("new", 3);
        EXPECT_TRUE(s.Commit());
    }
    // Commit must replace the link's target, not the link itself.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "new");

    fs::permissions(real, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_THROW(TAtomicFileWriteStream(real.string()), EFCreateError);
    EXPECT_THROW(TAtomicFileWriteStream(link.string()), EFCreateError);
    EXPECT_EQ(ReadAll(real), "new");
    // Only the real file and the link remain after both failed creations.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), {}), 2) << "temporary file left behind";
    EXPECT_THROW(TAtomicFileWriteStream(dir.Root().string()), EFCreateError);  // a folder is no file
}
