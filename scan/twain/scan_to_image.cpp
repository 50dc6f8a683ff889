// The acquisition entry of the I/O component: one image from the selected source into the
// attached bitmap, squared to equal resolutions when AutoAdjustDPI is set.

#include "formats/imageio/image_io.h"
#include "scan/twain/twain_host.h"
#include "scan/twain/twain_params.h"
#include "scan/twain/twain_session.h"

#include <exception>

TIETWainParams& TImageIO::ScannerParams()
{
    if (!FScannerParams)
        FScannerParams = {new TIETWainParams, [](TIETWainParams* params) { delete params; }};
    return *FScannerParams;
}

bool TImageIO::ScanToImage()
{
    Aborting = false;
    TIETWainParams& params = ScannerParams();
    TTwainHost& host = params.WindowHost();
    bool result = false;
    try {
        TTwainSession session(params, host);
        session.Bitmap = IEBitmap();
        session.IOParams = &Params;
        session.Progress = {OnProgress, this, &Aborting};
        result = session.IETW_Acquire();
        params.LastOutcome = {result, !result && !session.Failed, session.LastConditionCode, session.WholeFeeder};
    } catch (const std::exception&) {
        // Out of memory or a failing window layer: the scan simply did not happen.
        result = false;
        params.LastOutcome = {false, false, TWCC_LOWMEMORY};
    }
    if (result) {
        if (AutoAdjustDPI) AdjustDPI();
        if (FView) FView->SetResolution(Params.DpiX, Params.DpiY);
    }
    host.FocusWindow(params.ParentWindow);
    if (FView) FView->ImageChanged();
    DoFinishWork();
    return result;
}
