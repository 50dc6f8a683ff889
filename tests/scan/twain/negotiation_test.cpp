// Reading a source's capabilities, with their fallbacks, and the negotiation before a scan.

#include "scan/twain/twain_capabilities.h"
#include "sim_fixture.h"

#include <cmath>

using namespace twain_test;

namespace {

// ScanWith makes one standard source, lets change alter it before the reset, then builds a scanner
// and applies settings. It scans once and returns the log. io and result are kept so that a test
// can inspect them afterwards.
class NegotiationTest : public TwainSimTest {
protected:
    // Scans once with a source changed by change, and returns the triplets sent.
    std::vector<std::string> ScanWith(const std::function<void(TSimSource&)>& change,
                                      const std::function<void(TIETWainParams&)>& settings = {})
    {
        TSimScript script;
        script.Sources = {StandardSource()};
        change(script.Sources[0]);
        TwainSimReset(script);
        io = Scanner();
        // Settings are optional; they are applied once the scanner exists and before the scan, so
        // they are what the scan negotiates.
        if (settings) settings(io->ScannerParams());
        result = io->ScanToImage();
        return TwainSimLog();
    }
    std::unique_ptr<TImageIO> io;
    bool result = false;
};

TEST(Fix32Test, ConvertsBothWaysRoundingHalfAwayFromZero)
{
    const struct {
        double value;
        int16_t whole;
        uint16_t frac;
    } cases[] = {{1.5, 1, 0x8000}, {127.5, 127, 0x8000}, {-1.5, -2, 0x8000}, {-0.75, -1, 0x4000},
                 {300, 300, 0}, {1.0 / 131072, 0, 1}, {-1.0 / 131072, -1, 0xffff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const TW_FIX32 f = DoubleToFix32(c.value);
        EXPECT_EQ(f.Whole, c.whole);
        EXPECT_EQ(f.Frac, c.frac);
        // The trip back to double must land within one step, 1/65536, of the value.
        EXPECT_NEAR(Fix32ToDouble(f), c.value, 1.0 / 65536);
    }
}

TEST(CapabilityListTest, ChangedRecordsWhatWasSetAndIndexOfIsExact)
{
    TIEDoubleList list;
    EXPECT_FALSE(list.ChangedAny());
    list.Add(100);
    list.Add(200.5);
    // Add marks lcItems, SetLow marks lcRange and SetCurrent marks lcCurrent, and the marks add up
    // as a bitmask.
    EXPECT_EQ(list.Changed(), lcItems);
    list.SetLow(1);
    list.SetCurrent(200.5);
    EXPECT_EQ(list.Changed(), lcItems | lcRange | lcCurrent);
    EXPECT_EQ(list.IndexOf(200.5), 1);
    // IndexOf compares for exact equality, so a value that differs by 1e-7 is not found.
    EXPECT_EQ(list.IndexOf(200.5000001), -1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear empties the list, resets the current value to 0 and drops every change mark.
    EXPECT_EQ(list.Current(), 0);
    EXPECT_FALSE(list.ChangedAny());
}

TEST_F(NegotiationTest, ReadsTheSourceWithFallbacksForWhatItCannotReport)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    auto& caps = script.Sources[0].Capabilities;
    // Centimetres are index 1 of {0, 1}, so the source starts in centimetres and must be switched
    // to inches before any resolution is read.
    caps[ICAP_UNITS] = Enumeration(TWTY_UINT16, {0, 1}, 1);  // centimetres
    // The negative one-value resolution is not kept: the X list reads back as the single value
    // 300.
    caps[ICAP_XRESOLUTION] = One(TWTY_FIX32, -5);
    // A range gives a low, high and current value but no items, so Count stays 0.
    caps[ICAP_YRESOLUTION] = Range(TWTY_FIX32, 150, 50, 1200, 50);
    caps[ICAP_THRESHOLD] = One(TWTY_FIX32, 127.5);
    caps[ICAP_PIXELTYPE] = Enumeration(TWTY_UINT16, {0, 2}, 1);
    caps[ICAP_SUPPORTEDSIZES] = Container(TWON_ARRAY, TWTY_UINT16, {1, 2, 3});
    // A duplex value of 2 is enough for CanDuplex to report true.
    caps[CAP_DUPLEX] = One(TWTY_UINT16, 2);
    caps[ICAP_GAMMA] = Enumeration(TWTY_FIX32, {1.0, 2.0}, 0);  // not a one-value: default kept
    TwainSimReset(script);
    TIETWainParams params;

    EXPECT_EQ(params.PixelTypes().Items(), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(params.CapsReady);
    EXPECT_EQ(params.PixelTypes().Current(), 2);
    EXPECT_EQ(params.ResolutionX().Items(), (std::vector<double>{300}));
    EXPECT_EQ(params.ResolutionY().Current(), 150);
    EXPECT_EQ(params.ResolutionY().Low(), 50);
    EXPECT_EQ(params.ResolutionY().High(), 1200);
    EXPECT_EQ(params.ResolutionY().Count(), 0);
    EXPECT_EQ(params.ScalingX().Items(), (std::vector<double>{1.0}));
    EXPECT_EQ(params.ScalingY().Items(), (std::vector<double>{1.0}));
    EXPECT_EQ(params.Orientations().Items(), (std::vector<int32_t>{0}));
    EXPECT_EQ(params.PageSizes().Items(), (std::vector<int32_t>{1, 2, 3}));
    // The threshold of 127.5 reads back as 127.
    EXPECT_EQ(params.ThresholdLevel(), 127);
    EXPECT_EQ(params.GammaValue(), 2.2);
    EXPECT_TRUE(params.CanDuplex());
    EXPECT_FALSE(params.CanDetectPaper());
    EXPECT_TRUE(params.ShowProgress());
    EXPECT_EQ(params.ContrastValues().Count(), 0);
    // Values read from the source are not marked as changed, so a scan sends only what is set
    // after the read.
    for (const TIEDoubleList* list : {&params.Caps.ResolutionX, &params.Caps.ResolutionY, &params.Caps.ScalingX})
        EXPECT_FALSE(list->ChangedAny()) << "only values set after the read are sent";

    const auto log = TwainSimLog();
    const auto unitsSet = std::find(log.begin(), log.end(), "CONTROL CAPABILITY SET ICAP_UNITS ONEVALUE UINT16 0");
    const auto resolutionRead = std::find(log.begin(), log.end(), "CONTROL CAPABILITY GET ICAP_XRESOLUTION");
    ASSERT_NE(unitsSet, log.end());
    // The units are set before the X resolution is read, so the resolutions arrive in dots per
    // inch.
    EXPECT_LT(unitsSet, resolutionRead) << "inches before the resolutions are read";
    EXPECT_EQ(CountLines(log, "CONTROL IDENTITY OPENDS Sim Flatbed"), 1u);
}

TEST_F(NegotiationTest, ScanSwitchesCentimetresToInchesFirst)
{
    // A one-value of centimetres forces the switch at scan time. The set is preceded by a read of
    // the units and by the set's own check read.
    const auto log = ScanWith([](TSimSource& s) { s.Capabilities[ICAP_UNITS] = One(TWTY_UINT16, TWUN_CENTIMETERS); });
    EXPECT_TRUE(result);
    const auto opened = std::find(log.begin(), log.end(), "CONTROL IDENTITY OPENDS Sim Flatbed");
    ASSERT_LT(opened + 2, log.end());
    EXPECT_EQ(opened[1], "CONTROL CAPABILITY GET ICAP_UNITS");
    EXPECT_EQ(opened[2], "CONTROL CAPABILITY GET ICAP_UNITS");  // the set's own check
    EXPECT_EQ(opened[3], "CONTROL CAPABILITY SET ICAP_UNITS ONEVALUE UINT16 0");
}

TEST_F(NegotiationTest, ThresholdOtherThan128IsSentAtEveryScan)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    // 127.5 reads as 127. Because that is not 128, the threshold is sent again at each of the two
    // scans, giving two SET lines.
    script.Sources[0].Capabilities[ICAP_THRESHOLD] = One(TWTY_FIX32, 127.5);
    TwainSimReset(script);
    auto scanner = Scanner();
    EXPECT_EQ(scanner->ScannerParams().ThresholdLevel(), 127);
    for (int scan = 0; scan < 2; ++scan) ASSERT_TRUE(scanner->ScanToImage());
    EXPECT_EQ(CountLines(TwainSimLog(), "CONTROL CAPABILITY SET ICAP_THRESHOLD ONEVALUE FIX32 127"), 2u);
}

TEST_F(NegotiationTest, ListsAreSentAsWhatWasChanged)
{
    // The source knows contrast as a range of -1000..1000. The settings change its items, current
    // value and range, and the three expected sets follow that order. In "[-10,10] 1" the trailing
    // 1 is the index of the current value 10.
    const auto log = ScanWith([](TSimSource& s) { s.Capabilities[ICAP_CONTRAST] = Range(TWTY_FIX32, 0, -1000, 1000, 1); },
                              [](TIETWainParams& p) {
                                  p.Caps.ContrastValues.Add(-10);
                                  p.Caps.ContrastValues.Add(10);
                                  p.Caps.ContrastValues.SetCurrent(10);
                                  p.Caps.ContrastValues.SetLow(-100);
                                  p.Caps.ContrastValues.SetHigh(100);
                                  p.Caps.ContrastValues.SetStep(1);
                                  p.Caps.Orientations.Add(0);
                                  p.Caps.Orientations.Add(1);
                              });
    const std::vector<std::string> contrast{
        "CONTROL CAPABILITY SET ICAP_CONTRAST ENUMERATION FIX32 [-10,10] 1",
        "CONTROL CAPABILITY SET ICAP_CONTRAST ONEVALUE FIX32 10",
        "CONTROL CAPABILITY SET ICAP_CONTRAST RANGE FIX32 -100..100/1 10",
    };
    std::vector<std::string> sets;
    for (const auto& line : log)
        if (line.find("SET ICAP_CONTRAST") != std::string::npos) sets.push_back(line);
    EXPECT_EQ(sets, contrast);
    // The source does not know orientation: the set is given up after its check.
    EXPECT_TRUE(HasLine(log, "CONTROL CAPABILITY GET ICAP_ORIENTATION"));
    for (const auto& line : log) {
        EXPECT_EQ(line.find("SET ICAP_ORIENTATION"), std::string::npos);
        EXPECT_EQ(line.find("SET ICAP_BRIGHTNESS"), std::string::npos);
        EXPECT_EQ(line.find("SET ICAP_XSCALING"), std::string::npos);
    }
}

TEST_F(NegotiationTest, ColourSpacesPastRgbAreAskedForAsRgb)
{
    // CMYK is requested, but type 2, RGB, is what is sent, and the source's current type becomes
    // 2.
    const auto log = ScanWith([](TSimSource&) {}, [](TIETWainParams& p) { p.Caps.PixelTypes.SetCurrent(TWPT_CMYK); });
    EXPECT_TRUE(HasLine(log, "CONTROL CAPABILITY SET ICAP_PIXELTYPE ONEVALUE UINT16 2"));
    EXPECT_EQ(TwainSimCapability(0, ICAP_PIXELTYPE).Current, 2);
}

TEST_F(NegotiationTest, PlanarSourceIsSwitchedToChunkyForRgb)
{
    // A planar source is switched to chunky (0) for RGB, and the memory transfer is then used.
    auto log = ScanWith([](TSimSource& s) { s.Capabilities[ICAP_PLANARCHUNKY] = One(TWTY_UINT16, TWPC_PLANAR); },
                        [](TIETWainParams& p) { p.Caps.PixelTypes.SetCurrent(TWPT_RGB); });
    EXPECT_TRUE(HasLine(log, "CONTROL CAPABILITY SET ICAP_PLANARCHUNKY ONEVALUE UINT16 0"));
    EXPECT_TRUE(HasLine(log, "IMAGE IMAGEMEMXFER GET"));
    // A source refusing chunky data transfers natively.
    log = ScanWith(
        [](TSimSource& s) {
            // When the source refuses chunky, memory transfer is not selected. The native transfer
            // of an 8 x 4 DIB is used instead and still succeeds.
            s.Capabilities[ICAP_PLANARCHUNKY] = One(TWTY_UINT16, TWPC_PLANAR);
            s.Capabilities[ICAP_PLANARCHUNKY].SetReturn = TWRC_FAILURE;
            s.Dib = Dib24(8, 4);
        },
        [](TIETWainParams& p) { p.Caps.PixelTypes.SetCurrent(TWPT_RGB); });
    EXPECT_FALSE(HasLine(log, "CONTROL CAPABILITY SET ICAP_XFERMECH ONEVALUE UINT16 2"));
    EXPECT_TRUE(HasLine(log, "IMAGE IMAGENATIVEXFER GET"));
    EXPECT_TRUE(result);
}

TEST_F(NegotiationTest, FeederDuplexIndicatorsAndFrameFollowTheSettings)
{
    // Autofeed starts off and the duplex set fails, yet every requested setting is still sent and
    // the frame reaches the source through IMAGELAYOUT.
    const auto log = ScanWith(
        [](TSimSource& s) {
            s.Capabilities[CAP_AUTOFEED] = One(TWTY_BOOL, 0);
            s.Capabilities[CAP_DUPLEXENABLED].SetReturn = TWRC_FAILURE;
        },
        [](TIETWainParams& p) {
            p.Caps.UseFeeder = true;
            p.Caps.FeedAutomatically = true;
            p.Caps.ShowProgress = false;
            p.Caps.UseDuplex = true;
            p.Caps.UseFrame = true;
            p.Caps.Frame = {0.5, 1, 8.5, 11.25};
        });
    EXPECT_TRUE(result) << "a refused setting does not stop the scan";
    for (const char* line : {"CONTROL CAPABILITY SET CAP_FEEDERENABLED ONEVALUE BOOL 1",
                             "CONTROL CAPABILITY SET CAP_AUTOFEED ONEVALUE BOOL 1",
                             "CONTROL CAPABILITY SET CAP_INDICATORS ONEVALUE BOOL 0",
                             "CONTROL CAPABILITY SET CAP_DUPLEXENABLED ONEVALUE BOOL 1", "IMAGE IMAGELAYOUT SET"})
        EXPECT_TRUE(HasLine(log, line)) << line;
    const TW_FRAME frame = TwainSimLastLayout();
    EXPECT_EQ(Fix32ToDouble(frame.Left), 0.5);
    EXPECT_EQ(Fix32ToDouble(frame.Bottom), 11.25);
}

TEST_F(NegotiationTest, HostileContainersAreRefusedNotRead)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    auto& caps = script.Sources[0].Capabilities;
    // The pixel-type container claims a million more items than it holds, the X container is of an
    // unknown kind and the Y items are of an unknown type. Each must give an empty list.
    caps[ICAP_PIXELTYPE].ExtraClaimedItems = 1000000;
    caps[ICAP_XRESOLUTION] = Container(99, TWTY_FIX32, {});  // unknown container
    caps[ICAP_YRESOLUTION] = Container(TWON_ENUMERATION, 77, {1, 2});  // unknown item type
    TwainSimReset(script);
    TIETWainParams params;
    EXPECT_EQ(params.PixelTypes().Count(), 0);
    EXPECT_EQ(params.ResolutionX().Count(), 0);
    EXPECT_EQ(params.ResolutionY().Count(), 0);
}

}  // namespace
