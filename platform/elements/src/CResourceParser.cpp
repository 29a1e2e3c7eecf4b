// The reader of the resource file format. It works line by line with an
// explicit stack of open blocks, so that no input can recurse it deeper than
// kMaxDepth, and it checks every value where it is read.
#include "elements/CMacRoman.h"
#include "elements/CResourceFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>

namespace {

enum class ETok { kWord, kNumber, kString, kOpen, kClose };

struct Token {
    ETok kind;
    std::string text;  // strings: already in the Mac character set
};

struct Fault {
    long code;
    std::string message;
};

const char* TokName(ETok kind)
{
    switch (kind) {
    case ETok::kWord: return "a word";
    case ETok::kNumber: return "a number";
    case ETok::kString: return "a quoted text";
    case ETok::kOpen: return "'{'";
    case ETok::kClose: return "'}'";
    }
    return "?";
}

bool IsWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsWordChar(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9') || c == '-';
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '.' || c == '+' || c == '-';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string CodePointName(char32_t code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(code));
    return buffer;
}

// Splits one line into tokens; strings are decoded from UTF-8 and escapes
// into Mac characters on the way.
std::optional<Fault> Tokenize(std::string_view line, std::vector<Token>& tokens)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '{' || c == '}') {
            tokens.push_back({c == '{' ? ETok::kOpen : ETok::kClose, std::string(1, c)});
            ++i;
        } else if (IsWordStart(c)) {
            size_t start = i;
            while (i < line.size() && IsWordChar(line[i]))
                ++i;
            tokens.push_back({ETok::kWord, std::string(line.substr(start, i - start))});
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            size_t start = i;
            while (i < line.size() && IsNumberChar(line[i]))
                ++i;
            tokens.push_back({ETok::kNumber, std::string(line.substr(start, i - start))});
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                unsigned char b = static_cast<unsigned char>(line[i]);
                if (b == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (text.size() >= CResourceFile::kMaxTextBytes)
                    return Fault{kResErrInvalidSize, "a text is longer than " +
                                                         std::to_string(CResourceFile::kMaxTextBytes) + " bytes"};
                if (b == '\\') {
                    if (i + 1 >= line.size())
                        return Fault{kResErrFormat, "a text ends in the middle of an escape"};
                    char e = line[i + 1];
                    i += 2;
                    switch (e) {
                    case '"': text += '"'; break;
                    case '\\': text += '\\'; break;
                    case 'n': text += '\n'; break;
                    case 'r': text += '\r'; break;
                    case 't': text += '\t'; break;
                    case 'x': {
                        int hi = i < line.size() ? HexDigit(line[i]) : -1;
                        int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                        if (hi < 0 || lo < 0)
                            return Fault{kResErrFormat, "'\\x' must be followed by two hexadecimal digits"};
                        if (hi == 0 && lo == 0)
                            return Fault{kResErrDamaged, "a text cannot hold the byte 0"};
                        text += char(hi * 16 + lo);
                        i += 2;
                        break;
                    }
                    default:
                        return Fault{kResErrFormat, std::string("unknown escape '\\") + e + "'"};
                    }
                } else if (b < 0x20 && b != '\t') {
                    return Fault{kResErrDamaged, "a control character in a text must be written as an escape"};
                } else if (b == 0x7F) {
                    return Fault{kResErrDamaged, "a control character in a text must be written as an escape"};
                } else if (b < 0x80) {
                    text += char(b);
                    ++i;
                } else {
                    char32_t code;
                    if (!CMacRoman::DecodeUtf8(line, i, code))
                        return Fault{kResErrDamaged, "a text is not valid UTF-8"};
                    int mac = CMacRoman::FromUnicode(code);
                    if (mac < 0)
                        return Fault{kResErrDamaged, "the character " + CodePointName(code) +
                                                         " has no form in the Mac character set"};
                    text += char(mac);
                }
            }
            if (!closed)
                return Fault{kResErrFormat, "a text is not closed with '\"'"};
            tokens.push_back({ETok::kString, std::move(text)});
        } else {
            char shown[8];
            std::snprintf(shown, sizeof shown, "0x%02X", unsigned(static_cast<unsigned char>(c)));
            return Fault{kResErrFormat, std::string("unexpected character ") + shown};
        }
    }
    return std::nullopt;
}

// One open block: a text list or an element template.
struct Frame {
    enum class EKind { kList, kElement, kAtom } kind;
    long line;
    CResTextList list;                       // kList; kAtom: the type, the name and the base64 chunks
    CResElementTemplate* element = nullptr;  // kElement; for an inline list, its owner
    std::map<std::string, long> seen;        // kElement: property -> line
};

// The base64 value of a character, -1 for none.
int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard base64 with '=' padding; false on any other character or a cut group.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out)
{
    out.clear();
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=' && text.size() - end < 2)
        --end;
    if (text.size() % 4 != 0)
        return false;
    uint32_t bits = 0;
    int have = 0;
    for (size_t i = 0; i < end; ++i) {
        int d = Base64Digit(text[i]);
        if (d < 0)
            return false;
        bits = (bits << 6) | uint32_t(d);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(uint8_t(bits >> have));
        }
    }
    return true;
}

// An element's reference to a list or an image, checked once the whole file
// is read, so that the file may define them in any order. The element is
// found again by its place in the tree, since the tree's vectors move.
struct Reference {
    std::vector<size_t> where;
    long line;
    bool isList;
    long number;
    std::string name;
};

class Parser {
public:
    explicit Parser(CResourceSet& set) : set(set) {}

    long Run(const char* data, size_t size, CResError* error);

private:
    std::optional<Fault> Statement(std::vector<Token>& t);
    std::optional<Fault> TopLevel(std::vector<Token>& t);
    std::optional<Fault> ListEntry(Frame& frame, std::vector<Token>& t);
    std::optional<Fault> Property(Frame& frame, std::vector<Token>& t);
    std::optional<Fault> Positioner(CResElementTemplate& e, const std::vector<Token>& t);
    std::optional<Fault> OpenElement(const std::vector<Token>& t, CResElementTemplate* parent);
    std::optional<Fault> Close();
    std::optional<Fault> Resolve(long& faultLine);

    std::optional<Fault> Name(const Token& t, const char* what, std::string& out) const;
    static std::optional<Fault> Expect(const std::vector<Token>& t, std::initializer_list<ETok> kinds,
                                       const char* statement);

    CResourceSet& set;
    long line = 0;
    bool sawHeader = false;
    long elementCount = 0;
    std::vector<Frame> frames;
    std::vector<size_t> path;  // the open elements' places in the tree
    CResElementTemplate top;   // the top-level template being read
    std::vector<Reference> references;
};

std::optional<Fault> Parser::Expect(const std::vector<Token>& t, std::initializer_list<ETok> kinds,
                                    const char* statement)
{
    size_t i = 0;
    for (ETok kind : kinds) {
        if (i >= t.size())
            return Fault{kResErrFormat, std::string("'") + statement + "' needs " + TokName(kind) +
                                            " as its value " + std::to_string(i)};
        if (t[i].kind != kind)
            return Fault{kResErrFormat, std::string("'") + statement + "' expects " + TokName(kind) +
                                            " where '" + t[i].text + "' stands"};
        ++i;
    }
    if (i < t.size())
        return Fault{kResErrFormat, std::string("'") + statement + "' has too many values ('" + t[i].text + "')"};
    return std::nullopt;
}

std::optional<Fault> Integer(const Token& t, int64_t low, int64_t high, const char* what, int64_t& out)
{
    std::string_view s = t.text;
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    int64_t value = 0;
    bool ok;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        uint64_t u = 0;
        auto r = std::from_chars(s.data() + 2, s.data() + s.size(), u, 16);
        ok = r.ec == std::errc() && r.ptr == s.data() + s.size() && u <= uint64_t(INT64_MAX);
        value = int64_t(u);
    } else {
        auto r = std::from_chars(s.data(), s.data() + s.size(), value, 10);
        ok = r.ec == std::errc() && r.ptr == s.data() + s.size();
        if (r.ec == std::errc::result_out_of_range)
            return Fault{kResErrDamaged, std::string(what) + " '" + t.text + "' is out of range"};
    }
    if (!ok)
        return Fault{kResErrFormat, std::string(what) + " '" + t.text + "' is not a whole number"};
    if (value < low || value > high)
        return Fault{kResErrDamaged, std::string(what) + " " + t.text + " is out of range (" +
                                         std::to_string(low) + " to " + std::to_string(high) + ")"};
    out = value;
    return std::nullopt;
}

std::optional<Fault> Float(const Token& t, double low, double high, const char* what, float& out)
{
    std::string_view s = t.text;
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    // Parsed as a float, not through a double, so that the writer's shortest
    // form of a float reads back as the same float.
    float value = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return Fault{kResErrDamaged, std::string(what) + " " + t.text + " is out of range"};
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value))
        return Fault{kResErrFormat, std::string(what) + " '" + t.text + "' is not a number"};
    if (value < low || value > high)
        return Fault{kResErrDamaged, std::string(what) + " " + t.text + " is out of range"};
    out = value;
    return std::nullopt;
}

std::optional<Fault> Parser::Name(const Token& t, const char* what, std::string& out) const
{
    if (t.text.empty())
        return Fault{kResErrDamaged, std::string(what) + " is empty"};
    if (t.text.size() > CResourceFile::kMaxNameBytes)
        return Fault{kResErrInvalidSize, std::string(what) + " is longer than " +
                                             std::to_string(CResourceFile::kMaxNameBytes) + " bytes"};
    for (char c : t.text)
        if (c == '|' || static_cast<unsigned char>(c) < 0x20)
            return Fault{kResErrDamaged, std::string(what) + " '" + t.text +
                                             "' holds '|' or a control character"};
    out = t.text;
    return std::nullopt;
}

long Parser::Run(const char* data, size_t size, CResError* error)
{
    set.Clear();
    auto fail = [&](long code, long at, std::string message) {
        set.Clear();
        if (error) {
            error->code = code;
            error->line = at;
            error->message = std::move(message);
        }
        return code;
    };
    if (!data && size)
        return fail(kResErrFormat, 0, "no data");
    if (size > CResourceFile::kMaxFileBytes)
        return fail(kResErrInvalidSize, 0, "the file is larger than " +
                                               std::to_string(CResourceFile::kMaxFileBytes) + " bytes");
    std::string_view text(data ? data : "", size);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::vector<Token> tokens;
    while (!text.empty()) {
        ++line;
        size_t end = text.find('\n');
        std::string_view one = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (one.size() > CResourceFile::kMaxLineBytes)
            return fail(kResErrInvalidSize, line, "the line is longer than " +
                                                      std::to_string(CResourceFile::kMaxLineBytes) + " bytes");
        if (!one.empty() && one.back() == '\r')
            one.remove_suffix(1);
        std::optional<Fault> fault = Tokenize(one, tokens);
        if (!fault && !tokens.empty())
            fault = Statement(tokens);
        if (fault)
            return fail(fault->code, line, fault->message);
    }
    if (!sawHeader)
        return fail(kResErrFormat, line, std::string("not a resource file: it must begin with '") +
                                             CResourceFile::kMagic + " " +
                                             std::to_string(CResourceFile::kVersion) + "'");
    if (!frames.empty()) {
        const char* what = frames.back().kind == Frame::EKind::kList  ? "the text list"
                           : frames.back().kind == Frame::EKind::kAtom ? "the atom"
                                                                       : "the element";
        return fail(kResErrFormat, frames.back().line, std::string(what) + " that begins here is not closed with '}'");
    }
    long at = 0;
    if (std::optional<Fault> fault = Resolve(at))
        return fail(fault->code, at, fault->message);
    return kResNoError;
}

std::optional<Fault> Parser::Statement(std::vector<Token>& t)
{
    if (!sawHeader) {
        if (t[0].kind != ETok::kWord || t[0].text != CResourceFile::kMagic)
            return Fault{kResErrFormat, std::string("not a resource file: it must begin with '") +
                                            CResourceFile::kMagic + " " +
                                            std::to_string(CResourceFile::kVersion) + "'"};
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber}, CResourceFile::kMagic))
            return f;
        int64_t version;
        if (auto f = Integer(t[1], 0, INT32_MAX, "the format version", version))
            return Fault{kResErrVersion, f->message};
        if (version != CResourceFile::kVersion)
            return Fault{kResErrVersion, "format version " + t[1].text + " is not known to this reader (it reads " +
                                             std::to_string(CResourceFile::kVersion) + ")"};
        sawHeader = true;
        return std::nullopt;
    }
    if (frames.empty())
        return TopLevel(t);
    Frame& frame = frames.back();
    if (t.size() == 1 && t[0].kind == ETok::kClose)
        return Close();
    if (frame.kind == Frame::EKind::kList)
        return ListEntry(frame, t);
    if (frame.kind == Frame::EKind::kAtom) {
        for (const Token& piece : t) {
            if (piece.kind != ETok::kString)
                return Fault{kResErrFormat, "an atom holds quoted base64 texts, not '" + piece.text + "'"};
            if (frame.list.texts.empty())
                frame.list.texts.emplace_back();
            if (frame.list.texts[0].size() + piece.text.size() > CResourceFile::kMaxAtomChars)
                return Fault{kResErrInvalidSize, "an atom is larger than " +
                                                     std::to_string(CResourceFile::kMaxAtomChars / 4 * 3) + " bytes"};
            frame.list.texts[0] += piece.text;
        }
        return std::nullopt;
    }
    return Property(frame, t);
}

std::optional<Fault> Parser::TopLevel(std::vector<Token>& t)
{
    if (t[0].kind == ETok::kWord && t[0].text == "texts") {
        if (t.back().kind != ETok::kOpen)
            return Fault{kResErrFormat, "'texts' must end with '{'"};
        Frame frame{Frame::EKind::kList, line, {}, nullptr, {}};
        size_t i = 1;
        if (i < t.size() && t[i].kind == ETok::kNumber) {
            int64_t number;
            if (auto f = Integer(t[i], 0, CResourceFile::kMaxNumber, "the list number", number))
                return f;
            frame.list.number = long(number);
            ++i;
        }
        if (i < t.size() && t[i].kind == ETok::kString) {
            if (auto f = Name(t[i], "the list name", frame.list.name))
                return f;
            ++i;
        }
        if (i != t.size() - 1)
            return Fault{kResErrFormat, "'texts' takes a number, a quoted name or both, then '{'"};
        if (frame.list.number == CResTextList::kNoNumber && frame.list.name.empty())
            return Fault{kResErrFormat, "a text list needs a number, a name or both"};
        if (const CResTextList* old = set.TextList(frame.list.number))
            return Fault{kResErrDuplicated, "text list " + std::to_string(frame.list.number) +
                                                " is already defined on line " + std::to_string(old->line)};
        if (!frame.list.name.empty())
            if (const CResTextList* old = set.TextList(frame.list.name))
                return Fault{kResErrDuplicated, "text list '" + frame.list.name + "' is already defined on line " +
                                                    std::to_string(old->line)};
        frame.list.line = line;
        frames.push_back(std::move(frame));
        return std::nullopt;
    }
    if (t[0].kind == ETok::kWord && t[0].text == "image") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber, ETok::kString}, "image"))
            return f;
        CResImage image;
        int64_t number;
        if (auto f = Integer(t[1], 0, CResourceFile::kMaxNumber, "the image number", number))
            return f;
        image.number = long(number);
        image.file = t[2].text;
        image.line = line;
        const std::string& file = image.file;
        if (file.empty() || file.size() > CResourceFile::kMaxNameBytes)
            return Fault{kResErrDamaged, "an image file name must have 1 to 255 characters"};
        for (char c : file)
            if (c < 0x20 || c > 0x7E || c == '\\' || c == ':')
                return Fault{kResErrDamaged, "the image file name '" + file +
                                                 "' must be plain ASCII with '/' between folders"};
        if (file[0] == '/')
            return Fault{kResErrDamaged, "the image file name '" + file + "' must be relative"};
        for (size_t at = 0; at <= file.size();) {
            size_t next = std::min(file.find('/', at), file.size());
            std::string_view part(file.data() + at, next - at);
            if (part.empty() || part == "." || part == "..")
                return Fault{kResErrDamaged, "the image file name '" + file +
                                                 "' must stay inside the resource file's folder"};
            at = next + 1;
        }
        std::string tail = file.size() >= 4 ? file.substr(file.size() - 4) : std::string();
        for (char& c : tail)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail != ".png")
            return Fault{kResErrDamaged, "the image file '" + file + "' must be a .png file"};
        if (const CResImage* old = set.Image(image.number))
            return Fault{kResErrDuplicated, "image " + std::to_string(image.number) + " is already defined on line " +
                                                std::to_string(old->line)};
        set.AddImage(std::move(image));
        return std::nullopt;
    }
    if (t[0].kind == ETok::kWord && t[0].text == "element")
        return OpenElement(t, nullptr);
    if (t[0].kind == ETok::kWord && t[0].text == "atom") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kString, ETok::kString, ETok::kOpen}, "atom"))
            return f;
        Frame frame{Frame::EKind::kAtom, line, {}, nullptr, {}};
        for (size_t i : {size_t(1), size_t(2)})
            if (t[i].text.empty() || t[i].text.size() > CResourceFile::kMaxNameBytes)
                return Fault{kResErrDamaged, "an atom's type and name have 1 to 255 characters"};
        if (const CResAtom* old = set.Atom(t[1].text, t[2].text))
            return Fault{kResErrDuplicated, "atom '" + t[1].text + "' '" + t[2].text + "' is already defined on line " +
                                                std::to_string(old->line)};
        frame.list.name = t[1].text;
        frame.list.texts.push_back(t[2].text);
        frame.list.texts.emplace_back();
        std::swap(frame.list.texts[0], frame.list.texts[1]);  // [0] the data, [1] the name
        frames.push_back(std::move(frame));
        return std::nullopt;
    }
    if (t[0].kind == ETok::kClose)
        return Fault{kResErrFormat, "'}' closes no block"};
    return Fault{kResErrFormat, "unknown statement '" + t[0].text + "' (expected texts, image, element or atom)"};
}

std::optional<Fault> Parser::ListEntry(Frame& frame, std::vector<Token>& t)
{
    if (t[0].kind != ETok::kNumber || t.size() < 2)
        return Fault{kResErrFormat, "a list entry is its number and one or more quoted texts"};
    // A full list is refused for its size, as every other count is; the
    // number's range alone would call the next entry damaged.
    if (frame.list.Entries() >= CResourceFile::kMaxEntries)
        return Fault{kResErrInvalidSize, "a list has more than " + std::to_string(CResourceFile::kMaxEntries) +
                                             " entries"};
    int64_t index;
    if (auto f = Integer(t[0], 0, CResourceFile::kMaxEntries - 1, "the entry number", index))
        return f;
    if (index != frame.list.Entries())
        return Fault{kResErrFormat, "entry " + std::to_string(frame.list.Entries()) + " expected, found " +
                                        t[0].text + " (entries are numbered from 0 without gaps)"};
    std::string text;
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].kind != ETok::kString)
            return Fault{kResErrFormat, "a list entry holds only quoted texts after its number ('" + t[i].text +
                                            "' is not one)"};
        if (text.size() + t[i].text.size() > CResourceFile::kMaxTextBytes)
            return Fault{kResErrInvalidSize, "the entry is longer than " +
                                                 std::to_string(CResourceFile::kMaxTextBytes) + " bytes"};
        text += t[i].text;
    }
    frame.list.texts.push_back(std::move(text));
    return std::nullopt;
}

std::optional<Fault> Parser::OpenElement(const std::vector<Token>& t, CResElementTemplate* parent)
{
    if (auto f = Expect(t, {ETok::kWord, ETok::kString, ETok::kOpen}, "element"))
        return f;
    std::string name;
    if (auto f = Name(t[1], "the element name", name))
        return f;
    if (++elementCount > CResourceFile::kMaxElements)
        return Fault{kResErrInvalidSize, "more than " + std::to_string(CResourceFile::kMaxElements) + " elements"};
    CResElementTemplate* element;
    if (!parent) {
        for (const auto& old : set.Templates())
            if (old.name == name)
                return Fault{kResErrDuplicated, "element '" + name + "' is already defined on line " +
                                                    std::to_string(old.line)};
        top = CResElementTemplate();
        element = &top;
        path.assign(1, set.Templates().size());
    } else {
        if (long(path.size()) >= CResourceFile::kMaxDepth)
            return Fault{kResErrInvalidSize, "elements are nested more than " +
                                                 std::to_string(CResourceFile::kMaxDepth) + " deep"};
        if (const CResElementTemplate* old = parent->Child(name))
            return Fault{kResErrDuplicated, "'" + parent->name + "' already has an element '" + name +
                                                "' (line " + std::to_string(old->line) + ")"};
        path.push_back(parent->children.size());
        parent->children.emplace_back();
        element = &parent->children.back();
    }
    element->name = std::move(name);
    element->line = line;
    frames.push_back(Frame{Frame::EKind::kElement, line, {}, element, {}});
    return std::nullopt;
}

std::optional<Fault> Parser::Close()
{
    Frame frame = std::move(frames.back());
    frames.pop_back();
    if (frame.kind == Frame::EKind::kAtom) {
        CResAtom atom;
        atom.type = frame.list.name;
        atom.name = frame.list.texts[1];
        atom.line = frame.line;
        if (!DecodeBase64(frame.list.texts[0], atom.bytes))
            return Fault{kResErrDamaged, "the atom that begins on line " + std::to_string(frame.line) +
                                             " is not valid base64"};
        set.SetAtom(std::move(atom));
        return std::nullopt;
    }
    if (frame.kind == Frame::EKind::kList) {
        if (frame.element) {
            frame.element->textList = set.AddInlineList(std::move(frame.list.texts), frame.line);
        } else {
            set.AddTextList(std::move(frame.list));
        }
        return std::nullopt;
    }
    path.pop_back();
    if (frames.empty())
        set.AddTemplate(std::move(top));
    return std::nullopt;
}

std::optional<Fault> Parser::Property(Frame& frame, std::vector<Token>& t)
{
    CResElementTemplate& e = *frame.element;
    if (t[0].kind != ETok::kWord)
        return Fault{kResErrFormat, "a property must begin with its name, not '" + t[0].text + "'"};
    const std::string& key = t[0].text;
    if (key == "element")
        return OpenElement(t, &e);

    // Every property but the repeatable ones stands once in a template.
    if (key != "image" && key != "attr" && key != "userdata") {
        auto [it, fresh] = frame.seen.emplace(key, line);
        if (!fresh)
            return Fault{kResErrDuplicated, "'" + key + "' is given twice (first on line " +
                                                std::to_string(it->second) + ")"};
    }
    int64_t n;
    if (key == "kind") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kWord}, "kind"))
            return f;
        if (!ResElementKindFromName(t[1].text, e.kind))
            return Fault{kResErrFormat, "unknown kind '" + t[1].text + "' (element, image, text, colour or room)"};
    } else if (key == "class" || key == "group") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kString}, key.c_str()))
            return f;
        if (auto f = Name(t[1], key == "class" ? "the class" : "the group", key == "class" ? e.className : e.group))
            return f;
    } else if (key == "rect") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber, ETok::kNumber, ETok::kNumber, ETok::kNumber}, "rect"))
            return f;
        long* sides[] = {&e.rect.left, &e.rect.top, &e.rect.right, &e.rect.bottom};
        for (int i = 0; i < 4; ++i) {
            if (auto f = Integer(t[size_t(i) + 1], -CResourceFile::kMaxCoordinate, CResourceFile::kMaxCoordinate,
                                 "a rectangle side", n))
                return f;
            *sides[i] = long(n);
        }
        if (e.rect.right < e.rect.left || e.rect.bottom < e.rect.top)
            return Fault{kResErrDamaged, "the rectangle is inverted (it is left top right bottom)"};
    } else if (key == "image") {
        if (t.size() < 2)
            return Fault{kResErrFormat, "'image' needs one or more image numbers"};
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i].kind != ETok::kNumber)
                return Fault{kResErrFormat, "'image' takes image numbers, not '" + t[i].text + "'"};
            if (auto f = Integer(t[i], 0, CResourceFile::kMaxNumber, "the image number", n))
                return f;
            if (long(e.images.size()) >= CResourceFile::kMaxImagesPerElement)
                return Fault{kResErrInvalidSize, "an element has more than " +
                                                     std::to_string(CResourceFile::kMaxImagesPerElement) + " images"};
            e.images.push_back(long(n));
            references.push_back({path, line, false, long(n), {}});
        }
    } else if (key == "texts") {
        if (t.size() == 2 && t[1].kind == ETok::kOpen) {
            if (long(path.size()) >= CResourceFile::kMaxDepth)
                return Fault{kResErrInvalidSize, "blocks are nested more than " +
                                                     std::to_string(CResourceFile::kMaxDepth) + " deep"};
            Frame list{Frame::EKind::kList, line, {}, &e, {}};
            list.list.inlineList = true;
            frames.push_back(std::move(list));
            return std::nullopt;
        }
        if (t.size() != 2 || (t[1].kind != ETok::kNumber && t[1].kind != ETok::kString))
            return Fault{kResErrFormat, "'texts' takes a list number, a quoted list name, or '{' for its own list"};
        Reference ref{path, line, true, CResTextList::kNoNumber, {}};
        if (t[1].kind == ETok::kNumber) {
            if (auto f = Integer(t[1], 0, CResourceFile::kMaxNumber, "the list number", n))
                return f;
            ref.number = long(n);
        } else if (auto f = Name(t[1], "the list name", ref.name)) {
            return f;
        }
        references.push_back(std::move(ref));
    } else if (key == "index") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber}, "index"))
            return f;
        if (auto f = Integer(t[1], 0, CResourceFile::kMaxEntries - 1, "the text index", n))
            return f;
        e.textIndex = long(n);
    } else if (key == "font") {
        if (t.size() < 3 || t[1].kind != ETok::kString || t[2].kind != ETok::kNumber)
            return Fault{kResErrFormat, "'font' takes a quoted family, a size and then bold, italic or underline"};
        if (auto f = Name(t[1], "the font family", e.font.family))
            return f;
        if (auto f = Float(t[2], 1, 1000, "the font size", e.font.size))
            return f;
        for (size_t i = 3; i < t.size(); ++i) {
            bool* flag = nullptr;
            if (t[i].kind == ETok::kWord && t[i].text == "bold")
                flag = &e.font.bold;
            else if (t[i].kind == ETok::kWord && t[i].text == "italic")
                flag = &e.font.italic;
            else if (t[i].kind == ETok::kWord && t[i].text == "underline")
                flag = &e.font.underline;
            if (!flag)
                return Fault{kResErrFormat, "unknown font style '" + t[i].text + "' (bold, italic or underline)"};
            if (*flag)
                return Fault{kResErrDuplicated, "font style '" + t[i].text + "' is given twice"};
            *flag = true;
        }
        e.hasFont = true;
    } else if (key == "textorigin") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber, ETok::kNumber}, "textorigin"))
            return f;
        for (int i = 0; i < 2; ++i)
            if (auto f = Float(t[size_t(i) + 1], -CResourceFile::kMaxCoordinate, CResourceFile::kMaxCoordinate,
                               "the text origin", e.textOrigin[i]))
                return f;
    } else if (key == "colour") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber}, "colour"))
            return f;
        const std::string& s = t[1].text;
        bool hex = s.size() == 8 || s.size() == 10;
        hex = hex && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        for (size_t i = 2; hex && i < s.size(); ++i)
            hex = HexDigit(s[i]) >= 0;
        if (!hex)
            return Fault{kResErrFormat, "a colour is 0xRRGGBB or 0xAARRGGBB, not '" + s + "'"};
        uint32_t value = 0;
        for (size_t i = 2; i < s.size(); ++i)
            value = value * 16 + uint32_t(HexDigit(s[i]));
        e.colour = s.size() == 8 ? 0xFF000000u | value : value;
        e.hasColour = true;
    } else if (key == "opacity") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber}, "opacity"))
            return f;
        if (auto f = Float(t[1], 0, 1, "the opacity", e.opacity))
            return f;
    } else if (key == "positioner") {
        return Positioner(e, t);
    } else if (key == "userdata") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber, ETok::kNumber}, "userdata"))
            return f;
        int64_t slot;
        if (auto f = Integer(t[1], 0, 3, "the user data slot", slot))
            return f;
        // Each of the four slots stands once.
        std::string slotKey = "userdata " + t[1].text;
        auto [it, fresh] = frame.seen.emplace(slotKey, line);
        if (!fresh)
            return Fault{kResErrDuplicated, "user data " + t[1].text + " is given twice (first on line " +
                                                std::to_string(it->second) + ")"};
        if (auto f = Integer(t[2], INT32_MIN, UINT32_MAX, "the user data value", n))
            return f;
        e.userData[slot] = n;
    } else if (key == "priority") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber}, "priority"))
            return f;
        if (auto f = Integer(t[1], INT32_MIN, UINT32_MAX, "the priority", n))
            return f;
        e.priority = n;
    } else if (key == "state") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber}, "state"))
            return f;
        if (auto f = Integer(t[1], 0, 255, "the state", n))
            return f;
        e.state = uint8_t(n);
    } else if (key == "hidden") {
        if (auto f = Expect(t, {ETok::kWord}, "hidden"))
            return f;
        e.hidden = true;
    } else if (key == "lazy") {
        if (auto f = Expect(t, {ETok::kWord}, "lazy"))
            return f;
        e.lazy = true;
    } else if (key == "wrap") {
        if (auto f = Expect(t, {ETok::kWord}, "wrap"))
            return f;
        e.wrap = true;
    } else if (key == "align") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kWord}, "align"))
            return f;
        if (t[1].text == "left")
            e.align = EResTextAlign::kLeft;
        else if (t[1].text == "centre")
            e.align = EResTextAlign::kCentre;
        else if (t[1].text == "right")
            e.align = EResTextAlign::kRight;
        else
            return Fault{kResErrFormat, "unknown alignment '" + t[1].text + "' (left, centre or right)"};
    } else if (key == "shadow") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kNumber, ETok::kNumber, ETok::kNumber, ETok::kNumber}, "shadow"))
            return f;
        for (int i = 0; i < 2; ++i) {
            if (auto f = Integer(t[size_t(i) + 1], -1000, 1000, "a shadow offset", n))
                return f;
            e.shadow.offset[i] = long(n);
        }
        if (auto f = Integer(t[3], 0, 100, "the shadow blur", n))
            return f;
        e.shadow.blur = long(n);
        if (auto f = Float(t[4], 0, 1, "the shadow opacity", e.shadow.opacity))
            return f;
        e.hasShadow = true;
    } else if (key == "attr") {
        if (auto f = Expect(t, {ETok::kWord, ETok::kString, ETok::kString}, "attr"))
            return f;
        std::string name;
        if (auto f = Name(t[1], "the attribute name", name))
            return f;
        if (e.Attribute(name))
            return Fault{kResErrDuplicated, "attribute '" + name + "' is given twice"};
        if (long(e.attributes.size()) >= CResourceFile::kMaxAttributes)
            return Fault{kResErrInvalidSize, "an element has more than " +
                                                 std::to_string(CResourceFile::kMaxAttributes) + " attributes"};
        e.attributes.emplace_back(std::move(name), t[2].text);
    } else {
        return Fault{kResErrFormat, "unknown property '" + key + "'"};
    }
    return std::nullopt;
}

std::optional<Fault> Parser::Positioner(CResElementTemplate& e, const std::vector<Token>& t)
{
    struct Group {
        const char* name;
        float* floats;
        long* longs;
        size_t count;
        double low, high;
    };
    CResPositioner& p = e.positioner;
    const double c = double(CResourceFile::kMaxCoordinate);
    Group groups[] = {
        {"anchor", p.anchor, nullptr, 2, -c, c},    {"offset", p.offset, nullptr, 2, -c, c},
        {"size", p.size, nullptr, 2, -c, c},        {"pixels", p.pixels, nullptr, 2, -c, c},
        {"reference", p.reference, nullptr, 2, 0, c}, {"align", p.align, nullptr, 2, -c, c},
        {"flags", nullptr, p.flags, 4, 0, 255},
    };
    bool seen[std::size(groups)] = {};
    if (t.size() < 2)
        return Fault{kResErrFormat,
                     "'positioner' needs at least one of anchor, offset, size, pixels, reference, align, flags"};
    size_t i = 1;
    while (i < t.size()) {
        size_t g = 0;
        while (g < std::size(groups) && !(t[i].kind == ETok::kWord && t[i].text == groups[g].name))
            ++g;
        if (g == std::size(groups))
            return Fault{kResErrFormat, "unknown positioner part '" + t[i].text +
                                            "' (anchor, offset, size, pixels, reference, align or flags)"};
        if (seen[g])
            return Fault{kResErrDuplicated, std::string("positioner part '") + groups[g].name + "' is given twice"};
        seen[g] = true;
        ++i;
        for (size_t k = 0; k < groups[g].count; ++k, ++i) {
            if (i >= t.size() || t[i].kind != ETok::kNumber)
                return Fault{kResErrFormat, std::string("positioner part '") + groups[g].name + "' takes " +
                                                std::to_string(groups[g].count) + " numbers"};
            if (groups[g].longs) {
                int64_t n;
                if (auto f = Integer(t[i], int64_t(groups[g].low), int64_t(groups[g].high), "a positioner flag", n))
                    return f;
                groups[g].longs[k] = long(n);
            } else if (auto f = Float(t[i], groups[g].low, groups[g].high, "a positioner value",
                                      groups[g].floats[k])) {
                return f;
            }
        }
    }
    e.hasPositioner = true;
    return std::nullopt;
}

std::optional<Fault> Parser::Resolve(long& faultLine)
{
    // The tree no longer changes: find each referring element by its place.
    auto find = [&](const std::vector<size_t>& where) -> CResElementTemplate* {
        CResElementTemplate* at = set.EditTemplate(long(where[0]));
        for (size_t i = 1; i < where.size(); ++i)
            at = &at->children[where[i]];
        return at;
    };
    for (const Reference& ref : references) {
        faultLine = ref.line;
        if (!ref.isList) {
            if (!set.Image(ref.number))
                return Fault{kResErrNotFound, "image " + std::to_string(ref.number) + " is not defined"};
            continue;
        }
        const CResTextList* list = ref.name.empty() ? set.TextList(ref.number) : set.TextList(ref.name);
        if (!list)
            return Fault{kResErrNotFound, ref.name.empty()
                                              ? "text list " + std::to_string(ref.number) + " is not defined"
                                              : "text list '" + ref.name + "' is not defined"};
        find(ref.where)->textList = long(list - set.Lists().data());
    }
    faultLine = 0;
    return std::nullopt;
}

}  // namespace

std::string CResError::Describe(const std::string& file) const
{
    std::string out = file;
    if (line > 0)
        out += (out.empty() ? "line " : ":") + std::to_string(line);
    if (!out.empty())
        out += ": ";
    return out + message;
}

long CResourceFile::Parse(const char* data, size_t size, CResourceSet& set, CResError* error)
{
    if (error)
        *error = CResError();
    try {
        Parser parser(set);
        return parser.Run(data, size, error);
    } catch (const std::bad_alloc&) {
        set.Clear();
        if (error)
            *error = CResError{kResErrOutOfMemory, 0, "out of memory"};
        return kResErrOutOfMemory;
    }
}

long CResourceFile::Load(const std::string& path, CResourceSet& set, CResError* error)
{
    set.Clear();
    auto fail = [&](long code, std::string message) {
        if (error)
            *error = CResError{code, 0, std::move(message)};
        return code;
    };
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return fail(kResErrFileNotFound, "cannot find " + path);
    if (!std::filesystem::is_regular_file(status))
        return fail(kResErrIO, path + " is not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(kResErrIO, "cannot open " + path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        return fail(kResErrIO, "cannot read " + path);
    if (uint64_t(size) > kMaxFileBytes)
        return fail(kResErrInvalidSize, path + " is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    in.seekg(0, std::ios::beg);
    std::string bytes(size_t(size), '\0');
    if (size > 0 && !in.read(bytes.data(), size))
        return fail(kResErrIO, "cannot read " + path);
    long result = Parse(bytes.data(), bytes.size(), set, error);
    if (result != kResNoError)
        return result;
    size_t slash = path.rfind('/');
    set.SetFolder(slash == std::string::npos ? std::string() : path.substr(0, slash));
    return kResNoError;
}
