/*
 * Builds unique TWAIN product names that fit the identity field, cutting only between UTF-8
 * characters.
 */
#include "platform/twain/sane/product_names.h"

#include <algorithm>
#include <set>

std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::vector<std::string> ProductNames(const std::vector<TSaneDeviceInfo>& devices)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const TSaneDeviceInfo& d : devices) {
        // Vendor and model joined by a space, or whichever is present, then the device name, then
        // "Scanner".
        std::string base = d.Vendor.empty() ? d.Model : d.Model.empty() ? d.Vendor : d.Vendor + " " + d.Model;
        if (base.empty()) base = d.Name.empty() ? "Scanner" : d.Name;
        std::string name = CutUtf8(base, ProductNameBytes);
        // Repeats get " (2)", " (3)" and so on, with the base cut again so that name and suffix
        // together stay within 33 bytes.
        for (int n = 2; taken.count(name); ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            name = CutUtf8(base, ProductNameBytes - suffix.size()) + suffix;
        }
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}
