// The session against the simulated source manager: the manager's absence, listing and
// opening sources, enabling, the modal loop and the exact order of triplets of one scan.

#include "scan/twain/twain_host.h"
#include "scan/twain/twain_session.h"
#include "sim_fixture.h"

using namespace twain_test;

namespace {

class SessionTest : public TwainSimTest {};

TEST_F(SessionTest, MissingManagerGivesNoSourcesAndAFailedScanSilently)
{
    // Both a missing path and an existing file that is not a manager library must behave the same.
    // There are no sources, index 0 gives an empty name, the scan fails with an empty bitmap and
    // no triplet is logged.
    for (const char* manager : {"/nonexistent/libtwaindsm.so", "/etc/hostname"}) {
        SCOPED_TRACE(manager);
        setenv("NUMERAK_TWAIN_DSM", manager, 1);
        TwainSimReset({});
        auto io = Scanner();
        EXPECT_EQ(io->ScannerParams().GetSourceCount(), 0);
        EXPECT_EQ(io->ScannerParams().GetSourceName(0), "");
        EXPECT_FALSE(io->ScanToImage());
        EXPECT_TRUE(io->IEBitmap()->Empty());
        EXPECT_TRUE(TwainSimLog().empty());
    }
}

TEST_F(SessionTest, ListsNamedSourcesOnceAndSkipsEmptyNames)
{
    TSimScript script;
    // The source with an empty name is not counted, so "Beta" is at index 1. Indexes outside 0..1
    // give an empty name.
    script.Sources = {StandardSource("Alpha"), StandardSource(""), StandardSource("Beta")};
    TwainSimReset(script);
    TIETWainParams params;
    EXPECT_EQ(params.GetSourceCount(), 2);
    EXPECT_EQ(params.GetSourceName(0), "Alpha");
    EXPECT_EQ(params.GetSourceName(1), "Beta");
    EXPECT_EQ(params.GetSourceName(2), "");
    EXPECT_EQ(params.GetSourceName(-1), "");
    EXPECT_EQ(params.GetSourceCount(), 2);
    // A single GETFIRST shows that the list is read once and reused by every later count and name
    // query.
    EXPECT_EQ(CountLines(TwainSimLog(), "CONTROL IDENTITY GETFIRST"), 1u) << "enumerated once";
}

TEST_F(SessionTest, ManagerThatNeverEndsTheListIsGivenUp)
{
    TSimScript script;
    script.Sources = {StandardSource("Alpha")};
    // The manager never reports the end of the list, so enumeration stops at kMaxEnumeratedSources
    // and the log stays within that bound plus four lines.
    script.EndOfListReturn = TWRC_FAILURE;
    TwainSimReset(script);
    TIETWainParams params;
    EXPECT_EQ(params.GetSourceCount(), 1);
    EXPECT_LE(TwainSimLog().size(), size_t(kMaxEnumeratedSources) + 4);
    // Opening by name also walks the list: it must end too.
    auto io = Scanner();
    EXPECT_TRUE(io->ScanToImage());
}

TEST_F(SessionTest, NameLongerThanItsFieldIsCutAt33Characters)
{
    TSimScript script;
    // A 40-character name comes back as its first 33 characters.
    script.Sources = {StandardSource(std::string(40, 'x'))};
    TwainSimReset(script);
    TIETWainParams params;
    EXPECT_EQ(params.GetSourceName(0), std::string(33, 'x'));
}

TEST_F(SessionTest, IndexPastTheEndOpensTheDefaultSource)
{
    TSimScript script;
    script.Sources = {StandardSource("Alpha"), StandardSource("Beta")};
    // DefaultSource 1 is "Beta". Index 7 lies past the two listed sources, so the manager's
    // default is opened and the scan uses "Beta".
    script.DefaultSource = 1;
    TwainSimReset(script);
    auto io = Scanner();
    io->ScannerParams().SelectSource(7);
    EXPECT_TRUE(HasLine(TwainSimLog(), "CONTROL IDENTITY OPENDS (default)"));
    EXPECT_TRUE(io->ScanToImage());
    EXPECT_EQ(TwainSimOpenedSource(), "Beta");
}

TEST_F(SessionTest, SelectingASourceOpensItByName)
{
    TSimScript script;
    script.Sources = {StandardSource("Alpha"), StandardSource("Beta")};
    TwainSimReset(script);
    auto io = Scanner();
    // Selecting by index opens that source by name, and its capabilities are read at once, as
    // CapsReady shows.
    io->ScannerParams().SelectSource(1);
    EXPECT_TRUE(io->ScannerParams().CapsReady);
    EXPECT_TRUE(io->ScanToImage());
    EXPECT_EQ(TwainSimOpenedSource(), "Beta");
}

TEST_F(SessionTest, RefusalsEndTheScanWithEverythingClosed)
{
    // Each case breaks one step of the scan. Every case must fail with the manager and source
    // closed. Where a line is given, its presence shows the path taken: a status query after an
    // open or enable refusal, DISABLEDS after the user closes, RESET or ENDXFER after a transfer
    // stops, and a native transfer once XFERMECH is removed.
    struct Case {
        const char* name;
        void (*change)(TSimScript&);
        const char* expectedLine;
    } cases[] = {
        {"manager refuses to open", [](TSimScript& s) { s.OpenManagerReturn = TWRC_FAILURE; }, nullptr},
        {"source refuses to open", [](TSimScript& s) { s.Sources[0].OpenReturn = TWRC_FAILURE; },
         "CONTROL STATUS GET"},
        {"source refuses to enable", [](TSimScript& s) { s.Sources[0].EnableReturn = TWRC_FAILURE; },
         "CONTROL STATUS GET"},
        {"user closes the driver", [](TSimScript& s) { s.Sources[0].Events = {MSG_NULL, MSG_CLOSEDSREQ}; },
         "CONTROL USERINTERFACE DISABLEDS"},
        {"no image information", [](TSimScript& s) { s.Sources[0].ImageInfoReturn = TWRC_FAILURE; },
         "CONTROL PENDINGXFERS RESET"},
        {"zero width", [](TSimScript& s) { s.Sources[0].ImageInfo.ImageWidth = 0; }, "CONTROL PENDINGXFERS RESET"},
        {"cancel during the transfer", [](TSimScript& s) { s.Sources[0].Strips[1].Return = TWRC_CANCEL; },
         "CONTROL PENDINGXFERS ENDXFER"},
        {"failure during the transfer", [](TSimScript& s) { s.Sources[0].Strips[1].Return = TWRC_FAILURE; },
         "CONTROL PENDINGXFERS RESET"},
        {"native cancel", [](TSimScript& s) { s.Sources[0].Capabilities.erase(ICAP_XFERMECH); s.Sources[0].NativeReturn = TWRC_CANCEL; },
         "IMAGE IMAGENATIVEXFER GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimScript script;
        script.Sources = {StandardSource()};
        c.change(script);
        TwainSimReset(script);
        auto io = Scanner();
        EXPECT_FALSE(io->ScanToImage());
        EXPECT_TRUE(TwainSimAllClosed());
        if (c.expectedLine) {
            EXPECT_TRUE(HasLine(TwainSimLog(), c.expectedLine));
        }
    }
}

TEST_F(SessionTest, SourceThatCannotHideItsInterfaceIsUsedAnyway)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    // TWRC_CHECKSTATUS on enabling is accepted: the scan goes on with ShowUI 0 and delivers the 8
    // x 4 picture.
    script.Sources[0].EnableReturn = TWRC_CHECKSTATUS;
    TwainSimReset(script);
    auto io = Scanner();
    EXPECT_TRUE(io->ScanToImage());
    EXPECT_TRUE(HoldsPicture(*io->IEBitmap(), 8, 4));
    EXPECT_EQ(TwainSimLastUserInterface().ShowUI, 0);
}

TEST_F(SessionTest, DriverDialogIsAskedForAndModal)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    TwainSimReset(script);
    auto io = Scanner();
    // Asking for the driver's dialog sets both ShowUI and ModalUI.
    io->ScannerParams().ShowSourceDialog = true;
    EXPECT_TRUE(io->ScanToImage());
    EXPECT_NE(TwainSimLastUserInterface().ShowUI, 0);
    EXPECT_NE(TwainSimLastUserInterface().ModalUI, 0);
}

// The whole conversation of one scan with the panel's settings, triplet by triplet.
TEST_F(SessionTest, OneScanSendsItsTripletsInOrder)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    // The caption is readable after the transfer and becomes the image's FileName.
    script.Sources[0].Events = {MSG_NULL, MSG_NULL, MSG_XFERREADY};
    script.Sources[0].Capabilities[CAP_CAPTION] = One(TWTY_STR255, 0);
    script.Sources[0].Capabilities[CAP_CAPTION].Text = "page 1";
    TwainSimReset(script);
    auto io = Scanner();
    TIETWainParams& params = io->ScannerParams();
    params.Caps.PixelTypes.SetCurrent(TWPT_RGB);
    params.Caps.ResolutionY.SetCurrent(300);
    params.Caps.ResolutionX.SetCurrent(300);
    EXPECT_TRUE(io->ScanToImage());
    // The sources are listed first, then the list is walked again to open one by name. Each
    // capability is read before it is set, and the transfer mechanism is read twice before memory
    // transfer (2) is chosen. The two memory transfers match the source's two strips. Everything
    // closes in the reverse order of opening.
    const std::vector<std::string> expected{
        "CONTROL PARENT OPENDSM",
        "CONTROL IDENTITY GETFIRST",
        "CONTROL IDENTITY GETNEXT",
        "CONTROL IDENTITY GETFIRST",
        "CONTROL IDENTITY OPENDS Sim Flatbed",
        "CONTROL CAPABILITY GET ICAP_UNITS",
        "CONTROL CAPABILITY GET ICAP_PIXELFLAVOR",
        "CONTROL CAPABILITY SET ICAP_PIXELFLAVOR ONEVALUE UINT16 0",
        "CONTROL CAPABILITY GET ICAP_PIXELFLAVOR",
        "CONTROL CAPABILITY GET ICAP_XRESOLUTION",
        "CONTROL CAPABILITY SET ICAP_XRESOLUTION ONEVALUE FIX32 300",
        "CONTROL CAPABILITY GET ICAP_YRESOLUTION",
        "CONTROL CAPABILITY SET ICAP_YRESOLUTION ONEVALUE FIX32 300",
        "CONTROL CAPABILITY GET ICAP_PIXELTYPE",
        "CONTROL CAPABILITY SET ICAP_PIXELTYPE ONEVALUE UINT16 2",
        "CONTROL CAPABILITY GET ICAP_PLANARCHUNKY",
        "CONTROL CAPABILITY GET ICAP_XFERMECH",
        "CONTROL CAPABILITY GET ICAP_XFERMECH",
        "CONTROL CAPABILITY SET ICAP_XFERMECH ONEVALUE UINT16 2",
        "CONTROL CAPABILITY GET ICAP_XFERMECH",
        "CONTROL CAPABILITY GET CAP_FEEDERENABLED",
        "CONTROL CAPABILITY SET CAP_FEEDERENABLED ONEVALUE BOOL 0",
        "CONTROL CAPABILITY GET CAP_INDICATORS",
        "CONTROL CAPABILITY SET CAP_INDICATORS ONEVALUE BOOL 1",
        "CONTROL CAPABILITY GET CAP_DUPLEXENABLED",
        "CONTROL CAPABILITY SET CAP_DUPLEXENABLED ONEVALUE BOOL 0",
        "CONTROL USERINTERFACE ENABLEDS",
        "CONTROL EVENT PROCESSEVENT",
        "CONTROL EVENT PROCESSEVENT",
        "IMAGE IMAGEINFO GET",
        "CONTROL SETUPMEMXFER GET",
        "IMAGE IMAGEMEMXFER GET",
        "IMAGE IMAGEMEMXFER GET",
        "CONTROL CAPABILITY GET CAP_CAPTION",
        "CONTROL PENDINGXFERS ENDXFER",
        "CONTROL USERINTERFACE DISABLEDS",
        "CONTROL IDENTITY CLOSEDS",
        "CONTROL PARENT CLOSEDSM",
    };
    EXPECT_EQ(TwainSimLog(), expected);
    EXPECT_TRUE(HoldsPicture(*io->IEBitmap(), 8, 4));
    EXPECT_EQ(io->Params.FileName, "page 1");
    EXPECT_EQ(io->Params.Width, 8);
    EXPECT_EQ(io->Params.Height, 4);
    // DpiX is 200 although 300 was requested, so it is taken from what the source reports.
    EXPECT_EQ(io->Params.DpiX, 200);
    EXPECT_EQ(io->Params.BitsPerSample, 8);
    EXPECT_EQ(io->Params.SamplesPerPixel, 3);
}

TEST_F(SessionTest, PendingImagesAreDiscardedAfterTheFirst)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    // The source still holds three images after the first one; these are discarded with RESET, and
    // image information is read only once.
    script.Sources[0].PendingAfterEnd = 3;
    TwainSimReset(script);
    auto io = Scanner();
    EXPECT_TRUE(io->ScanToImage());
    const auto log = TwainSimLog();
    EXPECT_TRUE(HasLine(log, "CONTROL PENDINGXFERS RESET"));
    EXPECT_EQ(CountLines(log, "IMAGE IMAGEINFO GET"), 1u);
}

TEST_F(SessionTest, ProgressRunsToTheEndAndFinishWorkFires)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    TwainSimReset(script);
    auto io = Scanner();
    std::vector<int> percents;
    int finished = 0;
    io->OnProgress = [&](void*, int percent) { percents.push_back(percent); };
    io->OnFinishWork = [&] { ++finished; };
    EXPECT_TRUE(io->ScanToImage());
    // The two strips give progress of 50 and then 100, and OnFinishWork fires exactly once.
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));
    EXPECT_EQ(finished, 1);
}

TEST_F(SessionTest, AbortingStopsAfterTheCurrentStrip)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    script.Sources[0].Strips = {RgbStrip(8, 0, 1), RgbStrip(8, 1, 1), RgbStrip(8, 2, 2, TWRC_XFERDONE)};
    TwainSimReset(script);
    auto io = Scanner();
    io->OnProgress = [&](void*, int percent) {
        // Aborting is set at the first report under 100, so only one memory transfer is made, the
        // bitmap holds the single 8 x 1 row and the scan returns false. ENDXFER is still sent.
        if (percent < 100) io->Aborting = true;
    };
    EXPECT_FALSE(io->ScanToImage());
    EXPECT_EQ(CountLines(TwainSimLog(), "IMAGE IMAGEMEMXFER GET"), 1u);
    EXPECT_TRUE(HoldsPicture(*io->IEBitmap(), 8, 1));
    EXPECT_FALSE(HoldsPicture(*io->IEBitmap(), 8, 2));
    EXPECT_TRUE(HasLine(TwainSimLog(), "CONTROL PENDINGXFERS ENDXFER"));
}

TEST_F(SessionTest, SessionLeftInAnyStateClosesEverything)
{
    TSimScript script;
    script.Sources = {StandardSource()};
    TwainSimReset(script);
    TIETWainParams params;
    TIEBitmap bitmap;
    // The session is driven by hand up to state 5, an enabled source. Leaving the inner scope
    // destroys it, and that alone must close the source and the manager.
    TIOParamsVals ioParams{nullptr};
    {
        TTwainSession session(params, HeadlessTwainHost());
        session.Bitmap = &bitmap;
        session.IOParams = &ioParams;
        ASSERT_TRUE(session.IETW_LoadSourceManager());
        ASSERT_TRUE(session.IETW_OpenSourceManager());
        ASSERT_TRUE(session.IETW_OpenSource());
        ASSERT_TRUE(session.IETW_EnableSource());
        EXPECT_EQ(session.State, 5);
    }
    EXPECT_TRUE(TwainSimAllClosed());
}

}  // namespace
