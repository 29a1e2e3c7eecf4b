#include "SlideToolOutput.h"

#include "outsidein/SccViewer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Seven digits hold any side a page is drawn at; a longer number is no
// size of ours.
constexpr size_t kMaxDigits = 7;

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next number of a PPM header, past blanks and comments.
bool PpmNumber(const std::string& bytes, size_t& at, long& value)
{
    for (;;) {
        while (at < bytes.size() && Blank(bytes[at]))
            ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            continue;
        }
        break;
    }
    value = 0;
    size_t digits = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
        if (++digits > kMaxDigits)
            return false;
        value = value * 10 + (bytes[at++] - '0');
    }
    // A number ends at a blank (or a comment), never inside a word.
    return digits > 0 && (at == bytes.size() || Blank(bytes[at]) || bytes[at] == '#');
}

}  // namespace

long ReadSlideInfo(const std::string& text, SSlideInfo& info)
{
    info = SSlideInfo{};
    long count = 0;
    double pw = 0, ph = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0)
            count = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("Page size:", 0) == 0 && std::sscanf(line.c_str() + 10, "%lf x %lf", &pw, &ph) != 2)
            pw = ph = 0;
    }
    if (count < 1)
        return kSccVwErrCannotOpen;
    info.pages = count;
    // A size that is not a finite positive number is no size.
    if (std::isfinite(pw) && std::isfinite(ph) && pw > 0 && ph > 0) {
        info.pageWidth = pw;
        info.pageHeight = ph;
    }
    return 0;
}

long ReadSlidePage(const std::string& bytes, long maxWidth, long maxHeight, std::vector<uint32_t>& pixels, long& width,
                   long& height)
{
    pixels.clear();
    width = height = 0;
    size_t at = 2;
    long pw = 0, ph = 0, maximum = 0;
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] != '6' || !Blank(bytes[2]) || !PpmNumber(bytes, at, pw) ||
        !PpmNumber(bytes, at, ph) || !PpmNumber(bytes, at, maximum) || maximum != 255 || pw < 1 || ph < 1 ||
        pw > maxWidth || ph > maxHeight)
        return kSccVwErrRender;
    // One blank ends the header; the pixels follow it.
    if (at >= bytes.size() || !Blank(bytes[at]))
        return kSccVwErrRender;
    ++at;
    const size_t need = static_cast<size_t>(pw) * static_cast<size_t>(ph) * 3;
    if (bytes.size() - at < need)
        return kSccVwErrRender;
    pixels.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    for (size_t i = 0; i < pixels.size(); ++i, p += 3)
        pixels[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    width = pw;
    height = ph;
    return 0;
}
