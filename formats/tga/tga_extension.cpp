// The version 2 extension area: the fields the record carries, at their fixed offsets.

#include "formats/core/row_bits.h"
#include "formats/tga/tga.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kAuthor = 2, kDate = 367, kJobName = 379, kKeyColour = 470, kAspect = 474, kGamma = 478;
// PutText writes at most 40 bytes, so with the area zeroed first the 41st byte is always the
// terminator.
constexpr int kTextField = 41;  // 40 characters and a terminating zero

std::string Text(const uint8_t* p)
{
    // Text stops at the first zero within the field and then trims trailing spaces, so a
    // space-padded field without a zero still reads as its 40 characters.
    const auto* end = std::find(p, p + kTextField, uint8_t(0));
    std::string s(reinterpret_cast<const char*>(p), size_t(end - p));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void PutText(uint8_t* p, const std::string& s) { std::memcpy(p, s.data(), std::min<size_t>(s.size(), kTextField - 1)); }

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of each year; for example 1970-01-01
    // becomes year 1969 with doy 306, doe 135080 and era 4, which gives 584388 + 135080 - 719468 =
    // 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Reverses DaysFromCivil: feeding it 0 gives back 1970, 1, 1. Month and year are restored from the
// March-based count at the end.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

// The record keeps dates as days since 1899-12-30.
constexpr int64_t kRecordEpoch = -25569;

// A ratio as numerator and denominator of 16 bits each.
void PutRatio(uint8_t* p, double value)
{
    // This rejects zero, negative and NaN values and anything above 65535/1000, leaving the zeroed
    // field. For example, 1.5 is stored as 1500/1000.
    if (!(value > 0) || value > 65.535) return;
    IEPutLE16(p, uint32_t(std::lround(value * 1000)));
    IEPutLE16(p + 2, 1000);
}

}  // namespace

void DecodeTgaExtension(const uint8_t* area, TIOParamsVals& params)
{
    params.TgaAuthor = Text(area + kAuthor);
    params.TgaImageName = Text(area + kJobName);
    const uint8_t* t = area + kDate;
    const int month = IEGetLE16(t), day = IEGetLE16(t + 2), year = IEGetLE16(t + 4);
    const int hour = IEGetLE16(t + 6), minute = IEGetLE16(t + 8), second = IEGetLE16(t + 10);
    // The check is per field only, so day 31 of a 30-day month still converts and rolls into the
    // next month. Record day 25569 corresponds to 1970-01-01.
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year > 0 && hour < 24 && minute < 60 && second < 60)
        params.TgaDate = double(DaysFromCivil(year, unsigned(month), unsigned(day)) - kRecordEpoch) +
                         (hour * 3600 + minute * 60 + second) / 86400.0;
    const uint8_t* key = area + kKeyColour;  // stored as a little-endian A:R:G:B value
    params.TgaBackground = CreateRGB(key[2], key[1], key[0]);
    // The aspect ratio is taken only when both numerator and denominator are non-zero, whereas the
    // gamma check below needs only a non-zero denominator.
    if (IEGetLE16(area + kAspect) && IEGetLE16(area + kAspect + 2))
        params.TgaAspectRatio = double(IEGetLE16(area + kAspect)) / IEGetLE16(area + kAspect + 2);
    if (IEGetLE16(area + kGamma + 2)) params.TgaGamma = double(IEGetLE16(area + kGamma)) / IEGetLE16(area + kGamma + 2);
}

void EncodeTgaExtension(const TIOParamsVals& params, uint8_t* area)
{
    // Zeroing first makes every field that is not set below read as absent, including each text
    // terminator and the alpha byte of the key colour.
    std::memset(area, 0, kTgaExtensionSize);
    // The first 16 bits hold the area's size; the reader accepts an area only when this is at
    // least kTgaExtensionSize.
    IEPutLE16(area, kTgaExtensionSize);
    PutText(area + kAuthor, params.TgaAuthor);
    PutText(area + kJobName, params.TgaImageName);
    if (params.TgaDate > 0) {
        const double whole = std::floor(params.TgaDate);
        int y, m, d;
        CivilFromDays(int64_t(whole) + kRecordEpoch, y, m, d);
        // The clamp keeps a fraction that rounds up to a full day at 23:59:59 instead of 24:00:00;
        // for example, 0.99999 gives 86399.1, which rounds to 86399.
        const int seconds = std::min(86399, int(std::lround((params.TgaDate - whole) * 86400)));
        const int fields[6] = {m, d, y, seconds / 3600, seconds / 60 % 60, seconds % 60};
        // Each date field is 16 bits wide, so a year outside 1..65535 leaves the whole date zero.
        if (y > 0 && y <= 65535)
            for (int i = 0; i < 6; ++i) IEPutLE16(area + kDate + 2 * i, uint32_t(fields[i]));
    }
    const TRGB& key = params.TgaBackground;
    area[kKeyColour] = key.b, area[kKeyColour + 1] = key.g, area[kKeyColour + 2] = key.r;
    PutRatio(area + kAspect, params.TgaAspectRatio);
    PutRatio(area + kGamma, params.TgaGamma);
}
