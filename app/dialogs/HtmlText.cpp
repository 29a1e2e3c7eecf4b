/*
 * Prepares text for HTML pages and reads values back out of them. Separate encoders serve markup,
 * one path segment, a whole URL and a mail address, because each place lets different characters
 * stand. CHtmlContext follows a page as it is fed: Step keeps the state between characters, and
 * Place turns that state into the kind of spot where a value put in next would land.
 * HtmlReferencedPath chains HtmlUnescape and PercentDecode, in that order, to turn an attribute's
 * value into a relative file path or refuse it.
 */
#include "dialogs/HtmlText.h"

#include <cstring>

namespace {

constexpr const char* kHex = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Gives -1 for anything that is not a hex digit, so callers use it both as a test and as a
// conversion.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes an unsigned byte, as the shift must not see a negative value: 0xE9 gives "%E9".
void AppendEscape(std::string& out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Splits a code point into six-bit groups from the low end, with the lead byte showing the length:
// 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC. The caller keeps code at or below 0x10FFFF.
void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

// Both kinds of quote are replaced, so the result fits in element text and in a value quoted
// either way. An ampersand is always replaced, so text that is already escaped gets escaped again.
std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// For a single name, not a path: a '/' comes out as "%2F". "my page.htm" becomes "my%20page.htm".
std::string PercentEncodeSegment(std::string_view name)
{
    std::string out;
    for (unsigned char c : name) {
        if (IsUnreserved(c))
            out += char(c);
        else
            AppendEscape(out, c);
    }
    return out;
}

// For a URL that is already put together: separators such as '/', '?' and '#' stay, while blanks,
// control characters, bytes from 0x7F up and a few marks are escaped.
std::string PercentEncodeUrl(std::string_view url)
{
    std::string out;
    for (size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // A '%' followed by two hex digits is taken as an existing escape and kept, so "a%20b" is
        // not escaped twice. A lone one is escaped: "50%" becomes "50%25".
        const bool escapeStarts =
            c == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0;
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) || (c == '%' && !escapeStarts))
            AppendEscape(out, c);
        else
            out += char(c);
    }
    return out;
}

// '&', '?' and '%' are escaped here, since in a mailto link they would start or join header fields
// or begin an escape.
std::string PercentEncodeMailAddress(std::string_view address)
{
    std::string out;
    for (unsigned char c : address) {
        // strchr also finds the closing zero of its string, so a zero byte has to be kept out or
        // it would pass as allowed.
        if (IsUnreserved(c) || (c && std::strchr("@!$'()*+,;=", c)))
            out += char(c);
        else
            AppendEscape(out, c);
    }
    return out;
}

// Resolves five named entities and numeric ones, in one pass, so "&amp;lt;" gives "&lt;" and not
// "<". What is not recognised, or lacks its ';', stays as it stands.
std::string HtmlUnescape(std::string_view text)
{
    static const struct {
        const char* name;
        char c;
    } named[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        bool done = false;
        for (const auto& n : named) {
            if (rest.substr(0, std::strlen(n.name)) == n.name) {
                out += n.c;
                // Moves to the ';' that ends the name; the loop's own step then goes past it.
                i += std::strlen(n.name);
                done = true;
                break;
            }
        }
        if (!done && !rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            size_t j = hex ? 2 : 1;
            unsigned long code = 0;
            size_t digits = 0;
            // Seven digits are enough for the largest code point, 1114111 in decimal, and keep
            // code from overflowing. A longer number finds no ';' at j and stays plain text.
            for (; j < rest.size() && digits < 7; ++j, ++digits) {
                const int v = HexValue(rest[j]);
                if (v < 0 || (!hex && v > 9))
                    break;
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            }
            if (digits > 0 && j < rest.size() && rest[j] == ';' && code > 0 && code <= 0x10FFFF) {
                AppendUtf8(out, code);
                // rest begins one character after the '&', so j + 1 lands on the ';'. For "&#65;"
                // j is 3 and i moves on by 4.
                i += j + 1;
                done = true;
            }
        }
        if (!done)
            out += '&';
    }
    return out;
}

// Refuses the whole text at the first broken escape; out then holds only what was decoded so far
// and must not be used.
bool PercentDecode(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
            return false;
        const char c = char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        // A decoded zero would end the text early wherever it is handled as a C string.
        if (c == 0)
            return false;
        out += c;
        i += 2;
    }
    return true;
}

// ---- where a value lands --------------------------------------------------

bool CHtmlContext::IsUrlAttribute(std::string_view name)
{
    static const char* const kUrlNames[] = {"src", "href", "background", "action", "poster", "data", "cite",
                                            "formaction", "longdesc", "usemap", "srcset"};
    // The comparison is exact; Step collects attribute names in lower case, so "HREF" in a page
    // matches too.
    for (const char* n : kUrlNames)
        if (name == n)
            return true;
    return false;
}

// Right after '=' no quote has been seen yet, so a value there counts as unquoted, as does one
// placed inside a tag but outside any value. Declarations, comments and script or style bodies
// fall under kText.
CHtmlContext::EPlace CHtmlContext::Place() const
{
    switch (state) {
    case sValueDouble:
    case sValueSingle: return IsUrlAttribute(attribute) ? kUrlAttribute : kAttribute;
    case sValueUnquoted:
    case sBeforeValue: return IsUrlAttribute(attribute) ? kUnquotedUrl : kUnquoted;
    case sTagOpen:
    case sTagName:
    case sEndTagName:
    case sBeforeAttr:
    case sAttrName:
    case sAfterAttrName: return kUnquoted;
    default: return kText;
    }
}

// The state carries over between calls, so a page may be fed in pieces cut anywhere, even within a
// tag.
void CHtmlContext::Feed(std::string_view text)
{
    for (char c : text)
        Step(c);
}

// Advances the scanner by one character. tag has to survive until the '>' because it decides there
// whether raw text follows, and attribute until its value ends because Place looks it up.
void CHtmlContext::Step(char c)
{
    // The last 16 characters, in lower case, are enough for the longest mark sought, "</script"
    // with 8, even if it came in over several calls.
    recent += Lower(c);
    if (recent.size() > 16)
        recent.erase(0, recent.size() - 16);
    auto endsWith = [this](std::string_view tail) {
        return recent.size() >= tail.size() && recent.compare(recent.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Inside script and style a '<' opens no tag, so after their '>' only the matching end tag is
    // looked for.
    auto endTag = [this] {
        if (tag == "script" || tag == "style") {
            rawEnd = "</" + tag;
            state = sRawText;
        } else {
            state = sText;
        }
    };

    switch (state) {
    case sText:
        if (c == '<')
            state = sTagOpen;
        break;
    case sTagOpen:
        if (c == '!') {
            state = sMarkup;
        } else if (c == '/') {
            tag.clear();
            state = sEndTagName;
        } else if (IsLetter(c)) {
            tag.assign(1, Lower(c));
            state = sTagName;
        } else {
            // A '<' before anything else, as in "a < b", is plain text. In "<<b>" the second one
            // may still open a tag.
            state = c == '<' ? sTagOpen : sText;
        }
        break;
    case sTagName:
        if (IsSpace(c) || c == '/') {
            state = sBeforeAttr;
        } else if (c == '>') {
            endTag();
        } else {
            tag += Lower(c);
        }
        break;
    case sEndTagName:
        if (c == '>')
            state = sText;
        break;
    case sBeforeAttr:
        // A '/' is passed over like a blank, so "<br/>" ends the same way as "<br>".
        if (c == '>') {
            endTag();
        } else if (!IsSpace(c) && c != '/') {
            attribute.assign(1, Lower(c));
            state = sAttrName;
        }
        break;
    case sAttrName:
        if (c == '=') {
            state = sBeforeValue;
        } else if (c == '>') {
            endTag();
        } else if (IsSpace(c) || c == '/') {
            state = sAfterAttrName;
        } else {
            attribute += Lower(c);
        }
        break;
    case sAfterAttrName:
        if (c == '=') {
            state = sBeforeValue;
        } else if (c == '>') {
            endTag();
        } else if (!IsSpace(c) && c != '/') {
            attribute.assign(1, Lower(c));
            state = sAttrName;
        }
        break;
    case sBeforeValue:
        if (c == '"') {
            state = sValueDouble;
        } else if (c == '\'') {
            state = sValueSingle;
        } else if (c == '>') {
            endTag();
        } else if (!IsSpace(c)) {
            state = sValueUnquoted;
        }
        break;
    case sValueDouble:
        // Within quotes a '>' belongs to the value; only the same kind of quote ends it.
        if (c == '"')
            state = sBeforeAttr;
        break;
    case sValueSingle:
        if (c == '\'')
            state = sBeforeAttr;
        break;
    case sValueUnquoted:
        // A '/' does not end an unquoted value, so "href=a/b" stays one value.
        if (IsSpace(c))
            state = sBeforeAttr;
        else if (c == '>')
            endTag();
        break;
    case sMarkup:
        // "<!--" opens a comment; any other declaration ends at '>'.
        if (endsWith("<!--"))
            state = sComment;
        else if (c == '>')
            state = sText;
        break;
    case sComment:
        // The dashes of the opening count as well, so "<!-->" is already a closed comment.
        if (endsWith("-->"))
            state = sText;
        break;
    case sRawText:
        // Matches before the closing '>', so the rest of the end tag is read in sEndTagName.
        if (endsWith(rawEnd)) {
            tag.clear();
            state = sEndTagName;
        }
        break;
    }
}

// ---- names and paths ------------------------------------------------------

std::string HtmlPictureName(std::string_view fileName)
{
    // Everything from the first dot on goes: "my photo.v2.tif" becomes "my_photo.jpg". Without a
    // dot the whole name is kept, and ".tif" alone gives "picture.jpg".
    const size_t dot = fileName.find('.');
    std::string stem(fileName.substr(0, dot));
    if (stem.empty())
        stem = "picture";
    for (char& c : stem)
        if (c == ' ')
            c = '_';
    return stem + ".jpg";
}

// True with a cleaned path for a value that names a file below the page's own folder, as
// "img%20set/./a.gif?x=1" gives "img set/a.gif". On false, relative is empty.
bool HtmlReferencedPath(std::string_view value, std::string& relative)
{
    relative.clear();
    if (value.size() > 511 || value.find('`') != std::string_view::npos)
        return false;
    std::string text = HtmlUnescape(value);
    // Blanks around a URL mean nothing to a browser.
    while (!text.empty() && IsSpace(text.front()))
        text.erase(0, 1);
    while (!text.empty() && IsSpace(text.back()))
        text.pop_back();
    // The query and fragment are cut before the percent escapes are decoded, so an escaped "%23"
    // remains part of the file name.
    const size_t cut = text.find_first_of("?#");
    if (cut != std::string::npos)
        text.resize(cut);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (text.empty() || text[0] == '/')
        return false;
    // A scheme: letters, digits, + - . up to a ':' before any '/'.
    const size_t colon = text.find(':');
    // Without a '/' find returns npos, the largest value, so "mailto:x" is refused too, while
    // "a/b:c" passes.
    if (colon != std::string::npos && colon < text.find('/'))
        return false;
    std::string decoded;
    if (!PercentDecode(text, decoded))
        return false;
    std::string path;
    size_t start = 0;
    // Decoding comes before this split, so "%2e%2e" is seen as ".." and refused. Empty parts and
    // "." are dropped: "a//./b" becomes "a/b".
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos)
            end = decoded.size();
        const std::string part = decoded.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".") {
            if (!path.empty())
                path += '/';
            path += part;
        }
        start = end + 1;
    }
    // A folder alone names no file.
    if (path.empty() || decoded.back() == '/')
        return false;
    relative = path;
    return true;
}
