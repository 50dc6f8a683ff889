// The SANE reader over SANE's test backend: faults, unknown length, three-pass frames, and the
// checks on what a backend reports.

#include "platform/twain/sane/scan_reader.h"
#include "scanimage_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace {

// Opens the first test device afresh for each test, so options set with Set last only for that
// test.
class SaneReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        Library = TSaneLibrary::Acquire();
        TSaneStatus status;
        Device = TSaneDevice::Open(Library, "test:0", status);
        ASSERT_TRUE(Device) << int(status);
    }

    void Set(const std::string& name, const std::string& value)
    {
        std::string detail;
        // The detail string gives the device's reason for a refusal.
        ASSERT_EQ(Device->SetOption(name, value, detail), TSaneStatus::Good) << detail;
    }

    // Reads the whole image; the rows end to end.
    std::vector<std::uint8_t> ReadAll(TScanReader& reader, TScanImageInfo& info)
    {
        // Polls the reader until it fails or has handed over everything. On failure it returns the
        // rows taken so far.
        std::vector<std::uint8_t> out;
        std::vector<std::uint8_t> rows;
        for (;;) {
            const auto phase = reader.Phase();
            if (phase == TScanReader::TPhase::Failed) return out;
            // Nothing can be taken while the reader is Starting, because the image's size is not
            // known yet.
            if (phase != TScanReader::TPhase::Starting) {
                info = reader.Info();
                const std::size_t rowBytes = RowBytes(info.Kind, info.Width);
                // Room for 64 rows. The row size is recomputed from info on each pass instead of
                // once.
                rows.resize(rowBytes * 64);
                const int n = reader.TakeRows(rows.data(), rowBytes, 64);
                out.insert(out.end(), rows.begin(), rows.begin() + n * rowBytes);
                // Stops only when a take returns no rows and the reader reports that all rows are
                // taken. The info is read once more to capture the final line count.
                if (n == 0 && reader.AllTaken()) {
                    info = reader.Info();
                    return out;
                }
            }
            // Waits up to 100 ms for a change, so the loop does not spin.
            reader.WaitForChange(std::chrono::milliseconds(100));
        }
    }

    std::vector<std::uint8_t> Scan(TScanImageInfo& info, TScanReader::TLimits limits = {}, TSaneStatus* failure = nullptr)
    {
        TScanReader reader(*Device, true, limits, {});
        auto out = ReadAll(reader, info);
        // Failure is optional because most tests only compare the pixels.
        if (failure) *failure = reader.Failure();
        return out;
    }

    std::shared_ptr<TSaneLibrary> Library;
    std::unique_ptr<TSaneDevice> Device;
};

TEST_F(SaneReader, ListsTheTestDevicesAndTheirOptions)
{
    const auto devices = Library->Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].Name, "test:0");
    EXPECT_EQ(devices[0].Vendor, "Noname");

    const TSaneOptions o = Device->ReadOptions();
    ASSERT_TRUE(o.Resolution.Present);
    EXPECT_TRUE(o.Resolution.IsRange);
    EXPECT_DOUBLE_EQ(o.Resolution.Max, 1200);
    // The device has only two modes. Black and white is Gray at depth 1.
    EXPECT_EQ(o.Mode.List, (std::vector<std::string>{"Gray", "Color"}));
    EXPECT_EQ(o.Depth.List, (std::vector<double>{1, 8, 16}));
    EXPECT_EQ(o.Source.List.size(), 2u);
    // The bottom-right limit is given in millimetres, with a 200 mm bed.
    EXPECT_TRUE(o.BrY.Millimetres);
    EXPECT_DOUBLE_EQ(o.BrY.Max, 200);
}

TEST_F(SaneReader, BadOptionValuesAreRefusedWithTheReason)
{
    std::string detail;
    EXPECT_EQ(Device->SetOption("no-such-option", "1", detail), TSaneStatus::Inval);
    EXPECT_NE(detail.find("no-such-option"), std::string::npos);
    EXPECT_EQ(Device->SetOption("resolution", "fifty", detail), TSaneStatus::Inval);
    EXPECT_EQ(Device->SetOption("hand-scanner", "maybe", detail), TSaneStatus::Inval);
    // An over-long value is refused rather than passed on to the device.
    EXPECT_EQ(Device->SetOption("mode", std::string(5000, 'x'), detail), TSaneStatus::Inval);
}

TEST_F(SaneReader, UnknownLengthIsCollectedUntilTheEnd)
{
    Set("hand-scanner", "yes");
    Set("resolution", "50");
    TScanImageInfo info;
    const auto rows = Scan(info);
    ASSERT_GT(info.Lines, 0);
    EXPECT_EQ(info.Width, 216);  // 11 cm at 50 dpi
    // 8-bit gray uses one byte per pixel, so 216 bytes a line.
    EXPECT_EQ(rows.size(), std::size_t(info.Lines) * 216);
}

TEST_F(SaneReader, UnknownLengthStopsAtTheCap)
{
    Set("hand-scanner", "yes");
    Set("resolution", "50");
    TScanImageInfo info;
    TSaneStatus failure;
    // The image cap is 100 lines of 216 bytes and the ring holds 8 lines. A hand scan longer than
    // 100 lines therefore ends with NoMem.
    Scan(info, {.MaxImageBytes = 216 * 100, .RingBytes = 216 * 8}, &failure);
    EXPECT_EQ(failure, TSaneStatus::NoMem);
}

TEST_F(SaneReader, ThreePassFramesJoinIntoTheSingleRgbImage)
{
    Set("mode", "Color");
    Set("resolution", "40");
    Set("test-picture", "Color pattern");
    TScanImageInfo single;
    // A single-pass colour scan is the reference for both three-pass orders.
    const auto expected = Scan(single);
    ASSERT_FALSE(expected.empty());
    for (const char* order : {"RGB", "GBR"}) {
        // Options persist across the loop, so the second order runs with three-pass still on.
        Set("three-pass", "yes");
        Set("three-pass-order", order);
        TScanImageInfo info;
        EXPECT_EQ(Scan(info), expected) << order;
        EXPECT_EQ(info.Lines, single.Lines);
    }
}

TEST_F(SaneReader, SixteenBitSamplesKeepTheirHighByte)
{
    Set("resolution", "30");
    Set("depth", "16");
    Set("test-picture", "Color pattern");
    TScanImageInfo info;
    const auto rows = Scan(info);
    // The default mode is Gray, so the reader's image is gray at 8 bits.
    EXPECT_EQ(info.Kind, TPixelKind::Gray);
    const TPeerScan peer = Scanimage("test:0", "--resolution 30 --depth 16 --test-picture 'Color pattern'");
    ASSERT_EQ(peer.MaxVal, 65535);
    // scanimage keeps two bytes a sample while the reader keeps one, so the file is twice the
    // size.
    ASSERT_EQ(rows.size() * 2, peer.Data.size());
    // The PNM file stores 16-bit samples big-endian, so the high byte is at each even index.
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], peer.Data[2 * i]) << i;  // big-endian file
}

TEST_F(SaneReader, DeviceFaultsEndTheScanWithTheirStatus)
{
    const std::pair<const char*, TSaneStatus> cases[] = {
        {"SANE_STATUS_JAMMED", TSaneStatus::Jammed},
        {"SANE_STATUS_NO_DOCS", TSaneStatus::NoDocs},
        {"SANE_STATUS_COVER_OPEN", TSaneStatus::CoverOpen},
        {"SANE_STATUS_DEVICE_BUSY", TSaneStatus::DeviceBusy},
        {"SANE_STATUS_IO_ERROR", TSaneStatus::IoError},
        {"SANE_STATUS_ACCESS_DENIED", TSaneStatus::AccessDenied},
        {"SANE_STATUS_CANCELLED", TSaneStatus::Cancelled},
        {"SANE_STATUS_EOF", TSaneStatus::IoError},  // an image with no data at all
    };
    Set("resolution", "30");
    // Every case reuses the same open device, so each fault must leave it able to start the next
    // scan.
    for (const auto& [value, status] : cases) {
        Set("read-return-value", value);
        TScanImageInfo info;
        TSaneStatus failure = TSaneStatus::Good;
        Scan(info, {}, &failure);
        EXPECT_EQ(failure, status) << value;
    }
    // The device is usable again afterwards.
    Set("read-return-value", "Default");
    TScanImageInfo info;
    EXPECT_FALSE(Scan(info).empty());
}

TEST_F(SaneReader, CancelWhileTheReaderWaitsEndsTheScan)
{
    Set("resolution", "300");
    Set("read-delay", "yes");
    auto done = std::async(std::launch::async, [&] {
        // A one-byte ring and no rows ever taken leave the reader waiting once data arrives, which
        // is the moment Cancel is tested against.
        TScanReader reader(*Device, true, {.MaxImageBytes = std::size_t(1) << 30, .RingBytes = 1}, {});
        while (reader.Phase() == TScanReader::TPhase::Starting) reader.WaitForChange(std::chrono::milliseconds(10));
        reader.Cancel();
        while (reader.Phase() == TScanReader::TPhase::Reading) reader.WaitForChange(std::chrono::milliseconds(10));
        return reader.Failure();
    });
    // The test fails if the cancelled reader has not finished within 20 s.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(done.get(), TSaneStatus::Cancelled);
}

TEST(SaneFrameCheck, RefusesLayoutsThatWouldOverrunOrExplode)
{
    using F = TSaneFrame;
    struct Case { TSaneParameters P; bool Good; };
    // The fields are frame, last frame, bytes per line, pixels per line, lines and depth. 100 RGB
    // pixels at 8 bits need 300 bytes, so 299 is refused and 304 is accepted as padding. 100 gray
    // pixels at 16 bits need 200 bytes. 100 pixels at 1 bit need 13 bytes. Lines of -1 means an
    // unknown length, but 0 and -2 are refused.
    const Case cases[] = {
        {{F::Rgb, true, 300, 100, 10, 8}, true},
        {{F::Rgb, true, 304, 100, 10, 8}, true},   // padded lines
        {{F::Gray, true, 13, 100, -1, 1}, true},   // unknown length, 1 bit
        {{F::Rgb, true, 299, 100, 10, 8}, false},  // line shorter than its pixels
        {{F::Gray, true, 200, 100, 10, 16}, true},
        {{F::Gray, true, 199, 100, 10, 16}, false},
        {{F::Gray, true, 100, 100, 10, 4}, false},
        {{F::Gray, true, 100, 0, 10, 8}, false},
        {{F::Gray, true, 100, -5, 10, 8}, false},
        {{F::Gray, true, 100, 100, 0, 8}, false},
        {{F::Gray, true, 100, 100, -2, 8}, false},
        {{F::Gray, true, 100, 100, MaxFrameLines + 1, 8}, false},
        {{F::Gray, true, 1 << 30, 100, 10, 8}, false},  // absurd padding
        {{F::Other, true, 100, 100, 10, 8}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFrame(c.P).empty(), c.Good) << c.P.BytesPerLine << " " << c.P.PixelsPerLine << " "
                                                  << c.P.Lines << " " << c.P.Depth;
}

TEST(SaneRows, LineartBecomesBlackIsZeroAndSixteenBitsEight)
{
    // Ten 1-bit pixels in 2 bytes.
    const TSaneParameters bw{TSaneFrame::Gray, true, 2, 10, 1, 1};
    const std::uint8_t raw[] = {0b10100000, 0b11000000};
    std::uint8_t out[2];
    ConvertRow(bw, raw, out, true);
    // With inversion, 10100000 becomes 01011111.
    EXPECT_EQ(out[0], 0b01011111);
    EXPECT_EQ(out[1], 0b00000000);  // bits past the width stay clear
    // Without inversion the bits pass through unchanged.
    ConvertRow(bw, raw, out, false);
    EXPECT_EQ(out[0], raw[0]);

    const TSaneParameters rgb16{TSaneFrame::Rgb, true, 6, 1, 1, 16};
    const std::uint16_t samples[] = {0x1234, 0xFF00, 0x00FF};
    std::uint8_t rgb[3];
    // The samples are in host byte order, as SANE delivers 16-bit data, and only each sample's
    // high byte is kept: 0x1234 becomes 0x12.
    ConvertRow(rgb16, reinterpret_cast<const std::uint8_t*>(samples), rgb, true);
    EXPECT_EQ(rgb[0], 0x12);
    EXPECT_EQ(rgb[1], 0xFF);
    EXPECT_EQ(rgb[2], 0x00);
}

} // namespace
