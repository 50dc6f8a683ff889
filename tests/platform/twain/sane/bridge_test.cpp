// The SANE bridge end to end: TImageIO::ScanToImage through the TWAIN session, the bridge's
// DSM_Entry and SANE's test backend, with scanimage of the same settings as the reference.

#include "scan/twain/source_fault.h"
#include "formats/imageio/image_io.h"
#include "platform/twain/qt_twain_host.h"
#include "scan/twain/twain_params.h"
#include "scanimage_peer.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

using namespace test_support;

namespace {

// A scan request that drives both the bridge scan and the scanimage reference, so that one value
// describes both sides of each comparison.
struct TScanRequest {
    int PixelType = TWPT_RGB;
    double Dpi = 50;
    bool Memory = true;
    // Semicolon-separated name=value pairs. Scan hands them to the bridge unchanged, and Reference
    // turns each pair into a scanimage option.
    std::string DeviceOptions = "test-picture=Color pattern";
    bool UseFrame = false;
    // Left, top, right and bottom in millimetres, read only when UseFrame is set. Scan converts
    // them to inches, while Reference passes the left and top as they are and the size as the
    // differences.
    TIEFrame FrameMm{};
};

class SaneBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any TImageIO exists in a test, so the SANE library reads the test
        // configuration and the TWAIN session loads the manager the build names.
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        setenv("NUMERAK_TWAIN_DSM", NUMERAK_SANE_DSM, 1);
    }

    // Scans into io; the result of ScanToImage.
    bool Scan(TImageIO& io, const TScanRequest& r, bool showProgress = false)
    {
        // The device options reach the bridge through the environment, so they must be set before
        // ScanToImage for every scan and not only once per test.
        setenv("NUMERAK_SANE_OPTIONS", r.DeviceOptions.c_str(), 1);
        TIETWainParams& p = io.ScannerParams();
        // With the source dialog off, the scan runs straight through without waiting on the
        // device's own window.
        p.ShowSourceDialog = false;
        p.MemoryTransfer = r.Memory;
        p.Caps.ShowProgress = showProgress;
        p.Caps.PixelTypes.SetCurrent(r.PixelType);
        // Both axes get the same resolution because scanimage takes a single --resolution.
        p.Caps.ResolutionX.SetCurrent(r.Dpi);
        p.Caps.ResolutionY.SetCurrent(r.Dpi);
        p.Caps.UseFrame = r.UseFrame;
        // TWAIN frames are in inches: a left edge of 10 mm becomes 10 / 25.4 ≈ 0.394 in. When
        // UseFrame is false the zeros are set but not used.
        p.Caps.Frame = {r.FrameMm.Left / 25.4, r.FrameMm.Top / 25.4, r.FrameMm.Right / 25.4, r.FrameMm.Bottom / 25.4};
        return io.ScanToImage();
    }

    // What scanimage gives for the same request, as RGB.
    static TRgbImage Reference(const TScanRequest& r, const std::string& extra = "")
    {
        // The resolution is truncated to a whole number, so 50.0 becomes "50" and 75.0 becomes
        // "75".
        std::string args = " --resolution " + std::to_string(int(r.Dpi));
        // Black and white maps to Gray at depth 1, because the test device offers only the Gray
        // and Color modes.
        args += r.PixelType == TWPT_RGB ? " --mode Color" : r.PixelType == TWPT_GRAY ? " --mode Gray" : " --mode Gray --depth 1";
        // For the frame {10, 20, 50, 70} this adds -l 10.000000 -t 20.000000 -x 40.000000 -y
        // 50.000000, since std::to_string writes six decimals.
        if (r.UseFrame)
            args += " -l " + std::to_string(r.FrameMm.Left) + " -t " + std::to_string(r.FrameMm.Top) + " -x "
                  + std::to_string(r.FrameMm.Right - r.FrameMm.Left) + " -y " + std::to_string(r.FrameMm.Bottom - r.FrameMm.Top);
        std::string options = r.DeviceOptions;
        // Splits on ';'. When find returns npos, min clamps end to the string's size, so the last
        // pair is taken to the end. For example "test-picture=Color pattern;ppl-loss=7" yields
        // --test-picture='Color pattern' --ppl-loss='7'. The quotes keep values with spaces
        // together in the shell.
        for (std::size_t start = 0; start < options.size();) {
            const std::size_t end = std::min(options.find(';', start), options.size());
            const std::string pair = options.substr(start, end - start);
            const std::size_t eq = pair.find('=');
            args += " --" + pair.substr(0, eq) + "='" + pair.substr(eq + 1) + "'";
            // Steps past the ';'. After the last pair, start becomes size + 1 and the loop ends.
            start = end + 1;
        }
        const TPeerScan peer = Scanimage("test:0", args + extra);
        // Converted to RGB bytes so it compares directly with ToRgb of the bridge's bitmap,
        // whatever the mode.
        return {peer.Width, peer.Height, PeerRgb(peer)};
    }
};

TEST_F(SaneBridge, ListsTheTestDevicesWithTheirCapabilities)
{
    TImageIO io;
    TIETWainParams& p = io.ScannerParams();
    // Asserted rather than expected, because the next two lines index sources 0 and 1.
    ASSERT_EQ(p.GetSourceCount(), 2);
    EXPECT_EQ(p.GetSourceName(0), "Noname frontend-tester");
    EXPECT_EQ(p.GetSourceName(1), "Noname frontend-tester (2)");
    EXPECT_DOUBLE_EQ(p.ResolutionX().Low(), 1);
    EXPECT_DOUBLE_EQ(p.ResolutionX().High(), 1200);
    EXPECT_EQ(p.PixelTypes().Items(), (std::vector<int>{TWPT_BW, TWPT_GRAY, TWPT_RGB}));
    // The test bed is 200 mm wide, and the parameters report widths in inches.
    EXPECT_NEAR(p.MaxScanWidth(), 200 / 25.4, 1e-4);
    EXPECT_FALSE(p.UseFeeder());
    EXPECT_TRUE(p.FeedAutomatically());  // the test device has a feeder
}

TEST_F(SaneBridge, PixelsEqualScanimageInEveryModeResolutionAndTransfer)
{
    // Three pixel types times two resolutions times two transfer modes gives 12 scans, each
    // compared with its own scanimage run.
    for (int type : {TWPT_RGB, TWPT_GRAY, TWPT_BW})
        for (double dpi : {50.0, 75.0})
            for (bool memory : {true, false}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " dpi " << dpi << " memory " << memory);
                TScanRequest r;
                r.PixelType = type;
                r.Dpi = dpi;
                r.Memory = memory;
                TImageIO io;
                ASSERT_TRUE(Scan(io, r));
                // Gray scans arrive as 24-bit RGB bitmaps and only black and white stays 1-bit.
                // The image parameters still report the source's bits and samples per pixel.
                EXPECT_EQ(io.IEBitmap()->PixelFormat(), type == TWPT_BW ? ipf1Bit : ipf24RGB);
                EXPECT_EQ(io.Params.BitsPerSample, type == TWPT_BW ? 1 : 8);
                EXPECT_EQ(io.Params.SamplesPerPixel, type == TWPT_RGB ? 3 : 1);
                EXPECT_EQ(io.Params.DpiX, int(dpi));
                EXPECT_EQ(ToRgb(*io.IEBitmap()), Reference(r));
            }
}

TEST_F(SaneBridge, ScanAreaMatchesScanimage)
{
    TScanRequest r;
    r.UseFrame = true;
    // A 40 by 50 mm area whose corner is 10 mm from the left and 20 mm from the top.
    r.FrameMm = {10, 20, 50, 70};
    TImageIO io;
    ASSERT_TRUE(Scan(io, r));
    EXPECT_EQ(ToRgb(*io.IEBitmap()), Reference(r));
}

TEST_F(SaneBridge, UnknownLengthAndThreePassScansArriveWhole)
{
    // The hand-scanner mode gives a frame of unknown length. The three-pass mode sends each colour
    // as its own frame, here in blue, green, red order.
    const char* options[] = {"test-picture=Color pattern;hand-scanner=yes",
                             "test-picture=Color pattern;three-pass=yes;three-pass-order=BGR"};
    for (const char* o : options)
        for (bool memory : {true, false}) {
            SCOPED_TRACE(testing::Message() << o << " memory " << memory);
            TScanRequest r;
            r.DeviceOptions = o;
            r.Memory = memory;
            TImageIO io;
            ASSERT_TRUE(Scan(io, r));
            EXPECT_EQ(ToRgb(*io.IEBitmap()), Reference(r));
        }
}

TEST_F(SaneBridge, PaddingAtTheEndOfLinesIsDropped)
{
    // The device wastes 7 pixels' worth of bytes at the end of each line: the image is the
    // plain scan less those columns.
    for (bool memory : {true, false}) {
        TScanRequest r;
        r.Memory = memory;
        r.DeviceOptions = "test-picture=Color pattern;ppl-loss=7";
        TImageIO io;
        ASSERT_TRUE(Scan(io, r));
        // The reference is the same scan without ppl-loss, which is then cut down column by
        // column.
        r.DeviceOptions = "test-picture=Color pattern";
        const TRgbImage plain = Reference(r);
        TRgbImage expected{plain.width - 7, plain.height, {}};
        for (int y = 0; y < plain.height; ++y) {
            // Row y starts y × width × 3 bytes in. With a width of 100, row 1 starts at byte 300
            // and its first 93 × 3 = 279 bytes are copied.
            const auto row = plain.rgb.begin() + std::ptrdiff_t(y) * plain.width * 3;
            expected.rgb.insert(expected.rgb.end(), row, row + expected.width * 3);
        }
        EXPECT_EQ(ToRgb(*io.IEBitmap()), expected) << "memory " << memory;
    }
}

TEST_F(SaneBridge, DeviceFaultsFailTheScanWithTheirMessageAndFreeTheDevice)
{
    // Each status the test backend returns from its reads, paired with a fragment the user-facing
    // fault text must contain.
    const std::pair<const char*, const char*> cases[] = {
        {"SANE_STATUS_JAMMED", "jammed"},
        {"SANE_STATUS_NO_DOCS", "feeder is empty"},
        {"SANE_STATUS_COVER_OPEN", "cover is open"},
        {"SANE_STATUS_DEVICE_BUSY", "busy"},
        {"SANE_STATUS_IO_ERROR", "connected and switched on"},
        {"SANE_STATUS_ACCESS_DENIED", "join the \"scanner\" group"},
    };
    for (const auto& [status, message] : cases) {
        for (bool memory : {true, false}) {
            SCOPED_TRACE(testing::Message() << status << " memory " << memory);
            TScanRequest r;
            r.Memory = memory;
            r.DeviceOptions = std::string("read-return-value=") + status;
            TImageIO io;
            // Each case runs twice, once per transfer mode, so the six statuses give 12 failed
            // scans before the final plain one.
            EXPECT_FALSE(Scan(io, r));
            EXPECT_NE(LastSourceFault(io.ScannerParams()).find(message), std::string::npos)
                << LastSourceFault(io.ScannerParams());
        }
    }
    // The device was closed after each fault: a plain scan works.
    TImageIO io;
    EXPECT_TRUE(Scan(io, TScanRequest{}));
}

TEST_F(SaneBridge, RefusedDeviceOptionFailsTheScanNamingIt)
{
    TScanRequest r;
    // "perhaps" is not a value this option accepts, so the device refuses it before any scan
    // starts.
    r.DeviceOptions = "three-pass=perhaps";
    TImageIO io;
    EXPECT_FALSE(Scan(io, r));
    EXPECT_NE(LastSourceFault(io.ScannerParams()).find("three-pass"), std::string::npos);
}

TEST_F(SaneBridge, WindowRepaintsDuringAScanAndTheProgressWindowCancelsIt)
{
    // An offscreen platform lets the window tests run without a display, unless the environment
    // has already chosen one.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // These are static because QApplication keeps argc by reference and argv must outlive it.
    static int argc = 1;
    static char name[] = "bridge_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may already be gone at exit.
    static auto* app = new QApplication(argc, argv);
    (void)app;

    // The program's window, repainted by a timer as an animation would be.
    struct TPaintCounter : QWidget {
        // Counts paintEvent calls, which happen only while some event loop is running.
        int Paints = 0;
        void paintEvent(QPaintEvent*) override { ++Paints; }
    } window;
    window.resize(200, 100);
    window.show();
    QTimer animation;
    QObject::connect(&animation, &QTimer::timeout, &window, [&] { window.update(); });
    // A repaint is requested every 20 ms, so paints keep accumulating only if the session keeps
    // events flowing while ScanToImage blocks.
    animation.start(20);

    // This stays at -1 if Cancel is never clicked, so the later check fails.
    int paintsWhenCancelled = -1;
    QTimer clicker;
    // Every 600 ms, finds the bridge's visible progress window and clicks its enabled Cancel
    // button. It first records how many paints have happened, which proves the window repainted
    // while the scan was running.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "SaneProgress" && w->isVisible())
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->isEnabled() && b->accessibleName() == "Cancel") {
                        paintsWhenCancelled = window.Paints;
                        b->click();
                    }
    });
    clicker.start(600);

    TQtTwainHost host;
    TImageIO io;
    // The Qt host and the parent window make the session run its modal loop in this process's Qt
    // event loop.
    io.ScannerParams().Host = &host;
    io.ScannerParams().ParentWindow = &window;
    TScanRequest r;
    r.Dpi = 300;
    r.DeviceOptions = "read-delay=yes;read-delay-duration=100000";  // about 5 s unless cancelled
    // Reset after show() so only paints made during the scan are counted.
    window.Paints = 0;
    EXPECT_FALSE(Scan(io, r, /*showProgress=*/true));
    EXPECT_GE(paintsWhenCancelled, 5);  // about 30 turns of the animation went by
    EXPECT_EQ(LastSourceFault(io.ScannerParams()), "Scan cancelled.");
    // The parent window is not left disabled once the modal scan ends.
    EXPECT_TRUE(window.isEnabled());
}

} // namespace
