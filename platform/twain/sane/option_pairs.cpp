/*
 * Splits the semicolon-separated text into name=value pairs in their order, trimming names but not
 * values, and stops at the first part with no name.
 */
#include "platform/twain/sane/option_pairs.h"

namespace {

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool ParseOptionPairs(const std::string& text, TOptionPairs& pairs, std::string& error)
{
    pairs.clear();
    std::size_t start = 0;
    // The <= lets an empty text, or one ending in ';', yield a last empty part, which the trim
    // check then skips.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (Trim(part).empty()) continue;
        // Only the first '=' separates: "a=b=c" gives name "a" and value "b=c".
        const std::size_t eq = part.find('=');
        const std::string name = eq == std::string::npos ? "" : Trim(part.substr(0, eq));
        if (name.empty()) {
            error = "device option \"" + part + "\" is not of the form name=value";
            return false;
        }
        pairs.emplace_back(name, part.substr(eq + 1));
    }
    return true;
}
