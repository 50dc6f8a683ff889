// The bridge's parts that take input from elsewhere: product names from what backends report,
// option pairs from the environment, containers and triplets from the application.

#include "platform/twain/sane/containers.h"
#include "platform/twain/sane/data_source.h"
#include "platform/twain/sane/option_pairs.h"
#include "platform/twain/sane/product_names.h"
#include "platform/twain/sane/twain_extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

TEST(ProductNames, CutToTheFieldOnCharacterBoundariesAndMadeUnique)
{
    const std::string longModel = "Perfection V600 Photo with a very long model name";
    const std::vector<TSaneDeviceInfo> devices = {
        {"epson2:net:1", "Epson", longModel, "flatbed"},
        {"epson2:net:2", "Epson", longModel, "flatbed"},
        {"test:0", "", "", ""},
        {"x:1", "Société", "Générale éèàùç numériseur de bureau", ""},
        {"x:2", "Canon", "", ""},
    };
    const std::vector<std::string> names = ProductNames(devices);
    ASSERT_EQ(names.size(), devices.size());
    // Two equal names: the first is "vendor model" cut to 33 bytes with no suffix.
    EXPECT_EQ(names[0], ("Epson " + longModel).substr(0, 33));
    // The second gets " (2)", 4 bytes, so its base is cut to 29 bytes to stay within the same 33.
    EXPECT_EQ(names[1], ("Epson " + longModel).substr(0, 29) + " (2)");
    // An empty vendor and model fall back to the device name; an empty model alone leaves the
    // vendor.
    EXPECT_EQ(names[2], "test:0");
    EXPECT_EQ(names[4], "Canon");
    for (const std::string& n : names) {
        EXPECT_LE(n.size(), ProductNameBytes);
        EXPECT_EQ(CutUtf8(n, 64), n);
    }
    // The accented name is cut before a whole character, never inside one.
    EXPECT_LE(names[3].size(), 33u);
    // Bytes of the form 10xxxxxx continue a UTF-8 character; the name's last byte must not be one.
    EXPECT_NE(static_cast<unsigned char>(names[3].back()) & 0xC0, 0x80);
    // "aé" is three bytes, and two would split é, so only "a" remains.
    EXPECT_EQ(CutUtf8("aé", 2), "a");
}

TEST(OptionPairs, ParsesNameValuePairsAndRefusesMalformedOnes)
{
    TOptionPairs pairs;
    std::string error;
    // Empty pieces between ';' are skipped and the space before the first name is dropped, while a
    // value made of a space is kept as is.
    ASSERT_TRUE(ParseOptionPairs(" test-picture=Color pattern;;hand-scanner=yes; empty= ;", pairs, error));
    EXPECT_EQ(pairs, (TOptionPairs{{"test-picture", "Color pattern"}, {"hand-scanner", "yes"}, {"empty", " "}}));
    // An empty text succeeds and empties the output, which still held three pairs from the call
    // above.
    ASSERT_TRUE(ParseOptionPairs("", pairs, error));
    EXPECT_TRUE(pairs.empty());
    // A piece without '=', an empty name, and a bad piece after a good one each fail and leave a
    // message.
    for (const char* bad : {"novalue", "=value", "a=1;b"}) {
        EXPECT_FALSE(ParseOptionPairs(bad, pairs, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// A container block of the given bytes, as an application would hand it over.
TW_CAPABILITY Container(TW_UINT16 conType, const void* bytes, std::size_t size)
{
    // Copies the bytes into a malloc block, as an application's handle; callers release it with
    // std::free. Cap is ICAP_XRESOLUTION unless the caller overwrites it.
    void* block = std::malloc(size);
    std::memcpy(block, bytes, size);
    return {ICAP_XRESOLUTION, conType, block};
}

// ReadSetValue gives the current item and its type. A range yields its CurrentValue, here 150, and
// an enumeration yields the item at CurrentIndex. Blocks too short for their counts, an index past
// the last item, an unknown item type, an array and a null handle are refused.
TEST(Containers, SetValuesAreReadWithinTheirBlockOnly)
{
    TW_UINT16 type = 0;
    TW_UINT32 item = 0;
    struct Case { TW_CAPABILITY Cap; bool Good; TW_UINT32 Item; };
    TW_ONEVALUE one{TWTY_UINT16, 2};
    TW_RANGE range{TWTY_FIX32, 0, 0, 0, 0, Fix32ToItem(DoubleToFix32(150))};
    // Fourteen bytes is the enumeration header ahead of its items (2 + 4 + 4 + 4); three 2-byte
    // items follow, and alignas(4) keeps the header's 32-bit fields aligned.
    alignas(4) TW_UINT8 enumBytes[14 + 3 * 2] = {};
    // NumItems 3, CurrentIndex 2, so the current item is the third, value 2.
    TW_ENUMERATION head{TWTY_UINT16, 3, 2, 0, {}};
    std::memcpy(enumBytes, &head, 14);
    const TW_UINT16 items[] = {0, 1, 2};
    std::memcpy(enumBytes + 14, items, sizeof items);
    // Both are handed over as bare 14-byte headers, with no item bytes behind them.
    TW_ENUMERATION tooMany = head;
    tooMany.NumItems = 1000000;
    TW_ENUMERATION pastEnd = head;
    pastEnd.CurrentIndex = 3;
    TW_ONEVALUE strange{0x77, 1};
    std::vector<Case> cases = {
        {Container(TWON_ONEVALUE, &one, sizeof one), true, 2},
        {Container(TWON_RANGE, &range, sizeof range), true, Fix32ToItem(DoubleToFix32(150))},
        {Container(TWON_ENUMERATION, enumBytes, sizeof enumBytes), true, 2},
        {Container(TWON_ENUMERATION, &tooMany, 14), false, 0},
        {Container(TWON_ENUMERATION, &pastEnd, 14), false, 0},
        {Container(TWON_ONEVALUE, &strange, sizeof strange), false, 0},
        {Container(TWON_ARRAY, &one, sizeof one), false, 0},
        {{ICAP_XRESOLUTION, TWON_ONEVALUE, nullptr}, false, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ReadSetValue(cases[i].Cap, type, item), cases[i].Good) << "case " << i;
        if (cases[i].Good) {
            EXPECT_EQ(item, cases[i].Item) << "case " << i;
        }
        // Freed after each case; the null case frees nullptr, which does nothing.
        std::free(cases[i].Cap.hContainer);
    }
}

TEST(DataSource, OutOfSequenceAndMalformedTripletsFailWithoutHarm)
{
    // SANE_CONFIG_DIR tells SANE where to find its configuration. Clearing NUMERAK_SANE_OPTIONS
    // stops values from another test reaching this device.
    setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
    unsetenv("NUMERAK_SANE_OPTIONS");
    auto library = TSaneLibrary::Acquire();
    TSaneStatus status;
    auto device = TSaneDevice::Open(library, "test:0", status);
    ASSERT_TRUE(device);
    TSaneDataSource source(std::move(device), TW_IDENTITY{});
    // Reads the source's condition code through DAT_STATUS after the call before it.
    const auto condition = [&] {
        TW_STATUS s{};
        source.Entry(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
        return s.ConditionCode;
    };
    TW_IMAGEMEMXFER strip{};
    TW_IMAGEINFO info{};
    TW_HANDLE dib = nullptr;
    TW_PENDINGXFERS pending{};
    // Not yet enabled, so every transfer triplet below is out of sequence.
    EXPECT_EQ(source.Entry(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_SEQERROR);
    EXPECT_EQ(source.Entry(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_FAILURE);
    EXPECT_EQ(source.Entry(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(source.Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_FAILURE);
    // A null data pointer is refused with TWCC_BADVALUE rather than dereferenced.
    EXPECT_EQ(source.Entry(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_BADVALUE);
    TW_CAPABILITY unknown{0x7777, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(source.Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &unknown), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_CAPUNSUPPORTED);
    TW_ONEVALUE tooFine{TWTY_FIX32, Fix32ToItem(DoubleToFix32(5000))};
    TW_CAPABILITY resolution = Container(TWON_ONEVALUE, &tooFine, sizeof tooFine);
    EXPECT_EQ(source.Entry(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &resolution), TWRC_FAILURE);
    EXPECT_EQ(condition(), TWCC_BADVALUE);
    std::free(resolution.hContainer);

    // A transfer that the application abandons half-way ends with the source disabled.
    TW_USERINTERFACE ui{0, 0, nullptr};
    setenv("NUMERAK_SANE_OPTIONS", "resolution=50", 1);
    ASSERT_EQ(source.Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    TW_EVENT event{};
    // Polls MSG_PROCESSEVENT up to 2000 times with 1 ms sleeps until the source reports
    // MSG_XFERREADY.
    for (int i = 0; i < 2000 && event.TWMessage != MSG_XFERREADY; ++i) {
        source.Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        if (event.TWMessage != MSG_XFERREADY) usleep(1000);
    }
    ASSERT_EQ(event.TWMessage, MSG_XFERREADY);
    ASSERT_EQ(source.Entry(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // Over 16 pixels even a 1-bit row needs more than 2 bytes, so the buffer holds less than one
    // row for any pixel type.
    ASSERT_GT(info.ImageWidth, 16);
    std::vector<std::uint8_t> small(2);
    strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, TW_UINT32(small.size()), small.data()};
    EXPECT_EQ(source.Entry(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);  // buffer below one row
    // After the failed strip, ending the transfer still succeeds with nothing pending, and the
    // source can be disabled.
    EXPECT_EQ(source.Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(source.Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

// Capability calls on a source over the test device.
class SourceCaps : public ::testing::Test {
protected:
    // Each test opens test:0 afresh with no options from the environment; Library is held so the
    // library stays acquired for the source.
    void SetUp() override
    {
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        unsetenv("NUMERAK_SANE_OPTIONS");
        Library = TSaneLibrary::Acquire();
        TSaneStatus status;
        Source = std::make_unique<TSaneDataSource>(TSaneDevice::Open(Library, "test:0", status), TW_IDENTITY{});
    }

    // The current value of a capability as a number; NAN when it cannot be read.
    double Current(TW_UINT16 capability)
    {
        // The source fills in the container; the block it returns is released here with std::free.
        TW_CAPABILITY cap{capability, TWON_DONTCARE16, nullptr};
        if (Source->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) != TWRC_SUCCESS) return NAN;
        TW_UINT16 type = 0;
        TW_UINT32 item = 0;
        const bool ok = ReadSetValue(cap, type, item);
        std::free(cap.hContainer);
        return ok ? ItemAsDouble(type, item) : NAN;
    }

    TW_UINT16 Set(TW_UINT16 capability, TW_UINT16 type, double value)
    {
        // FIX32 values go through DoubleToFix32 and Fix32ToItem; other types are cast straight to
        // the item.
        const TW_UINT32 item = type == TWTY_FIX32 ? Fix32ToItem(DoubleToFix32(value)) : TW_UINT32(value);
        TW_ONEVALUE one{type, item};
        TW_CAPABILITY cap = Container(TWON_ONEVALUE, &one, sizeof one);
        // Container fills in ICAP_XRESOLUTION, so the capability asked for replaces it.
        cap.Cap = capability;
        const TW_UINT16 rc = Source->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        std::free(cap.hContainer);
        return rc;
    }

    std::shared_ptr<TSaneLibrary> Library;
    std::unique_ptr<TSaneDataSource> Source;
};

TEST_F(SourceCaps, SettingsReachTheDeviceAndReadBack)
{
    EXPECT_EQ(Current(ICAP_XRESOLUTION), 300);  // the device's own 0.00076 dpi is out of its range
    EXPECT_EQ(Current(ICAP_UNITS), TWUN_INCHES);
    // Units stay inches: a change to centimetres is refused.
    EXPECT_EQ(Set(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_FAILURE);
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, 150), TWRC_SUCCESS);
    // Setting the X resolution changes the Y resolution as well.
    EXPECT_EQ(Current(ICAP_YRESOLUTION), 150);
    for (int type : {TWPT_RGB, TWPT_BW, TWPT_GRAY}) {
        EXPECT_EQ(Set(ICAP_PIXELTYPE, TWTY_UINT16, type), TWRC_SUCCESS) << type;
        EXPECT_EQ(Current(ICAP_PIXELTYPE), type);
        // Black and white reads 1 bit per pixel, grey and colour 8.
        EXPECT_EQ(Current(ICAP_BITDEPTH), type == TWPT_BW ? 1 : 8);
    }
    EXPECT_EQ(Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_CMYK), TWRC_FAILURE);
    EXPECT_EQ(Current(CAP_FEEDERENABLED), 0);
    EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    EXPECT_EQ(Current(CAP_FEEDERENABLED), 1);
    EXPECT_EQ(Current(CAP_DUPLEX), TWDX_NONE);
    EXPECT_EQ(Set(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_FAILURE);  // no duplex source
    EXPECT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
    EXPECT_EQ(Current(CAP_FEEDERENABLED), 0);
    // The test device's 200 mm width comes back in inches, 200 / 25.4 ≈ 7.874.
    EXPECT_NEAR(Current(ICAP_PHYSICALWIDTH), 200 / 25.4, 1e-4);
    EXPECT_TRUE(std::isnan(Current(ICAP_BRIGHTNESS)));  // the test device has none

    TW_IMAGELAYOUT layout{};
    // Left 1, top 0.5, right 3, bottom 2 inches.
    layout.Frame = {DoubleToFix32(1), DoubleToFix32(0.5), DoubleToFix32(3), DoubleToFix32(2)};
    // Any result but failure is accepted, since the device may adjust the frame.
    EXPECT_NE(Source->Entry(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
    layout = {};
    ASSERT_EQ(Source->Entry(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    // For example 1 inch is 25.4 mm, kept as 25 mm, which reads back as about 0.984 inch, within
    // the 0.02 tolerance.
    EXPECT_NEAR(Fix32ToDouble(layout.Frame.Left), 1, 0.02);  // the device keeps whole millimetres
    EXPECT_NEAR(Fix32ToDouble(layout.Frame.Bottom), 2, 0.02);
    // A frame of zero width is refused.
    layout.Frame.Right = layout.Frame.Left;  // an empty area
    EXPECT_EQ(Source->Entry(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
}

// Takes one whole image natively: MSG_XFERREADY (unless the source is already in state 6),
// the transfer, then MSG_ENDXFER. The pending count after it; -2 when something failed.
int TransferOne(TSaneDataSource& source, bool waitForReady)
{
    TW_EVENT event{};
    // Up to 5000 polls 1 ms apart; with waitForReady false the loop does not run.
    for (int i = 0; waitForReady && i < 5000 && event.TWMessage != MSG_XFERREADY; ++i) {
        source.Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        if (event.TWMessage != MSG_XFERREADY) usleep(1000);
    }
    if (waitForReady && event.TWMessage != MSG_XFERREADY) return -2;
    TW_HANDLE dib = nullptr;
    const TW_UINT16 rc = source.Entry(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    // Freed whatever the result; free of a still-null handle does nothing.
    std::free(dib);
    if (rc != TWRC_XFERDONE) return -2;
    TW_PENDINGXFERS pending{};
    if (source.Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) return -2;
    // A count of -1 from the source means more sheets follow, number unknown.
    return TW_INT16(pending.Count);
}

TEST_F(SourceCaps, TheFeederGoesOnOnlyForAnApplicationThatAsksForEverySheet)
{
    setenv("NUMERAK_SANE_OPTIONS", "resolution=25", 1);
    TW_USERINTERFACE ui{0, 0, nullptr};
    ASSERT_EQ(Set(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    // The feeder being on does not change the default of one transfer per enabling.
    EXPECT_EQ(Current(CAP_XFERCOUNT), 1);
    // One image per enabling unless asked: no further sheet is fed.
    ASSERT_EQ(Source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    // The single image leaves nothing pending.
    EXPECT_EQ(TransferOne(*Source, true), 0);
    ASSERT_EQ(Source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);

    // Every sheet: the test feeder holds ten, one of them taken above; the source says when
    // it has run empty.
    EXPECT_EQ(Set(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
    ASSERT_EQ(Set(CAP_XFERCOUNT, TWTY_INT16, -1), TWRC_SUCCESS);
    EXPECT_EQ(Current(CAP_XFERCOUNT), -1);
    ASSERT_EQ(Source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    std::vector<int> counts;
    // Only the first transfer waits for MSG_XFERREADY, since a count of -1 leaves the source ready
    // for the next. The loop stops at the first count other than -1.
    for (int i = 0; i < 12; ++i) {
        counts.push_back(TransferOne(*Source, i == 0));
        if (counts.back() != -1) break;
    }
    // Nine sheets were left: eight end with -1, and the ninth ends with 0 once the feeder is
    // empty.
    EXPECT_EQ(counts, std::vector<int>({-1, -1, -1, -1, -1, -1, -1, -1, 0}));
    ASSERT_EQ(Source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // SetUp clears it too, so an ASSERT that skips this line leaves nothing for the next test of
    // this fixture.
    unsetenv("NUMERAK_SANE_OPTIONS");
}

} // namespace
