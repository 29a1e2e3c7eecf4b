/*
 * Makes the web pages of a show from one HTML template. PrepareRun reads the template, lists its
 * references and reserves file names, CopyReferencedFiles copies the listed files, and WritePage
 * saves a picture and then fills in and writes its page. These steps share the loaded text, the
 * reference list and the set of used names; text and list are built on first need and then kept.
 * Ask switches askBeforeOverwrite off after an OK, which silences the question for the steps that
 * follow.
 */
#include "dialogs/CHtml.h"

#include "dialogs/HtmlText.h"
#include "document/ArchiveJpeg.h"
#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"
#include "document/FileSpecHelpers.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <links/COmbrix_SaveImage.h>
#include <services/CImFlip.h>
#include <services/OmbrixFitting.h>

#include <foundation/CFile.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace {

constexpr unsigned long kTextType = 0x54455854;  // 'TEXT'
constexpr unsigned long kHtmlCreator = 0x48544D4C;  // 'HTML'
constexpr long kAskReplace = 146;

enum EValueKind { kFileValue, kUrlValue, kMailValue, kNumberValue };

// Changes ASCII letters only, byte for byte, so a position in the result is the same position in
// the input; ScanReferences depends on that.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The attribute names whose quoted values may name files of the template:
// src and background must be there, href only when it is.
struct SRefName {
    const char* name;
    bool required;
};
constexpr SRefName kRefNames[] = {{"src", true}, {"background", true}, {"href", false}};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The path with every link resolved, or empty when it cannot be opened.
std::string FinalPath(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    char out[4096] = {};
    const DWORD n = GetFinalPathNameByHandleA(h, out, sizeof out, 0);
    CloseHandle(h);
    // When the buffer is too small the call returns the size it needs, which is not below sizeof
    // out, so a cut-off path is never returned.
    return n > 0 && n < sizeof out ? std::string(out, n) : std::string();
}

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Makes the folders of a relative path below base; those there already pass.
long MakeFolders(const std::string& base, const std::string& relative)
{
    // Each pass goes one level deeper: for pics/small/a.gif it makes pics, then pics/small, and
    // leaves the last part, the file itself, alone.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        const std::string folder = base + relative.substr(0, slash);
        if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return UlvraWinE_();
    }
    return kUlvraNoError;
}

std::string EscapeUnquoted(const std::string& text)
{
    std::string out;
    // HtmlEscape runs first, since the ampersands added below must not be escaped in turn. Blanks
    // would end an unquoted attribute value, so a space becomes a reference to character 32.
    for (char c : HtmlEscape(text)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '=' || c == '`') {
            out += "&#";
            out += std::to_string(static_cast<unsigned char>(c));
            out += ';';
        } else {
            out += c;
        }
    }
    return out;
}

// A value as it may stand where it lands.
std::string Placed(const std::string& value, int kind, CHtmlContext::EPlace place)
{
    const bool url = place == CHtmlContext::kUrlAttribute || place == CHtmlContext::kUnquotedUrl;
    std::string out = value;
    // The URL encoding comes first and the HTML escaping last, because a browser undoes them in
    // the opposite order: it decodes the attribute, then reads the URL.
    if (url) {
        if (kind == kFileValue)
            out = PercentEncodeSegment(value);
        else if (kind == kUrlValue)
            out = PercentEncodeUrl(value);
        else if (kind == kMailValue)
            out = PercentEncodeMailAddress(value);
    }
    if (kind == kNumberValue)
        return out;
    return place == CHtmlContext::kUnquoted || place == CHtmlContext::kUnquotedUrl ? EscapeUnquoted(out)
                                                                                     : HtmlEscape(out);
}

}  // namespace

CHtml::CHtml(const CFileSp& templateFile) : ask(&AskTablet), templateFile(templateFile) {}

CHtml::~CHtml() { delete[] templateText; }

// Keeps the result in the inherited err_ and passes it on; a success is stored too and so clears
// an earlier error.
long CHtml::Finish(long result) const
{
    err_ = result;
    return result;
}

// templateNotLoaded is cleared only after the whole file has been read, so a failed load is tried
// again at the next call. The text belongs to this object until the destructor deletes it.
long CHtml::LoadTemplate()
{
    if (templateNotLoaded) {
        if (long err = templateFile.Result())
            return Finish(err);
        CFile file(templateFile);
        if (long err = file.Open(CFile::kRead))
            return Finish(err);
        unsigned long size = 0;
        if (long err = file.GetSize(size))
            return Finish(err);
        if (size > kMaxTemplateSize)
            return Finish(kUlvraErrInvalidSize);
        std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
        if (!text)
            return Finish(kUlvraErrOutOfMemory);
        unsigned long count = size;
        if (long err = size ? file.Read(count, text.get(), true) : 0L)
            return Finish(err);
        if (count != size)
            return Finish(kUlvraErrEOF);
        file.Close();
        text[size] = 0;
        templateText = text.release();
        templateSize = size;
        templateNotLoaded = 0;
    }
    // An empty template counts as loaded but still gives 1 on each call, because this test runs
    // outside the block above.
    return Finish(templateSize == 0 || !templateText ? 1L : 0L);
}

long CHtml::TemplateFolder(std::string& folder) const
{
    // The template's own folder, links resolved: what its relative names
    // mean to a browser, and the only place files are copied from.
    const std::string real = FinalPath(templateFile.Path());
    folder = FolderPart(real.empty() ? std::string(templateFile.Path()) : real);
    return folder.empty() ? long(kUlvraErrInvalidPath) : long(kUlvraNoError);
}

const std::vector<std::string>& CHtml::ReferencedFiles()
{
    ScanReferences();
    return references;
}

// Searches a lowercased copy for the attribute names but takes the values from the original text,
// so file names keep their case. For src = "pics/a.gif" it steps over the blanks and the equals
// sign, takes what is between the quotes and goes on behind the closing one.
long CHtml::ScanReferences()
{
    if (scanned)
        return kUlvraNoError;
    if (long err = LoadTemplate())
        return err;
    scanned = true;
    std::string folder;
    TemplateFolder(folder);
    const std::string_view text(templateText, templateSize);
    const std::string lower = Lowered(std::string(text));
    // The next place of each name, found again only once passed, so that
    // the scan stays linear in the template's length.
    size_t next[std::size(kRefNames)];
    for (size_t i = 0; i < std::size(kRefNames); ++i)
        next[i] = 0;
    size_t at = 0;
    while (at < lower.size()) {
        // The earliest attribute name of the table from here.
        size_t found = std::string::npos;
        const SRefName* which = nullptr;
        for (size_t i = 0; i < std::size(kRefNames); ++i) {
            const SRefName& r = kRefNames[i];
            // A cached position that was passed is moved up to at. npos stays npos, so a name with
            // no more places is not searched for again.
            size_t p = next[i];
            if (p != std::string::npos && p < at)
                p = at;
            while (p != std::string::npos && p < lower.size()) {
                p = lower.find(r.name, p);
                if (p == std::string::npos || p == 0 || !IsNameChar(lower[p - 1]))
                    break;
                ++p;
            }
            if (p >= lower.size())
                p = std::string::npos;
            next[i] = p;
            // npos is the largest size_t, so a name that is not found cannot win, and which stays
            // null when none is left.
            if (p < found) {
                found = p;
                which = &r;
            }
        }
        if (!which)
            break;
        // name, blanks, '=', blanks, then a quoted value.
        size_t p = found + std::strlen(which->name);
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t' || lower[p] == '\n' || lower[p] == '\r'))
            ++p;
        if (p >= lower.size() || lower[p] != '=') {
            at = found + 1;
            continue;
        }
        ++p;
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t' || lower[p] == '\n' || lower[p] == '\r'))
            ++p;
        if (p >= lower.size() || (lower[p] != '"' && lower[p] != '\'')) {
            at = found + 1;
            continue;
        }
        const char quote = lower[p];
        const size_t close = lower.find(quote, p + 1);
        if (close == std::string::npos)
            break;
        std::string relative;
        if (HtmlReferencedPath(text.substr(p + 1, close - p - 1), relative)) {
            bool listed = false;
            for (const std::string& r : references)
                listed = listed || r == relative;
            // A repeated value is listed once. The two vectors grow together, as
            // CopyReferencedFiles reads them with the same index.
            if (!listed && (which->required || Exists(folder + relative))) {
                references.push_back(relative);
                required.push_back(which->required);
            }
        }
        at = close + 1;
    }
    return kUlvraNoError;
}

// Gives a name not yet used in this run and reserves it. With Summer_Day.jpg taken, the loop tries
// Summer_Day-2.jpg, then Summer_Day-3.jpg, until one is free. Calling it twice for the same file
// therefore gives two names.
std::string CHtml::AssignPictureName(const char* fileName)
{
    const std::string base = HtmlPictureName(fileName ? fileName : "");
    std::string name = base;
    const std::string stem = base.substr(0, base.size() - 4);
    // Names are kept apart ignoring case: the pages may go to a web server
    // or a volume that does not tell case.
    for (long n = 2; usedNames.count(Lowered(name)); ++n)
        name = stem + "-" + std::to_string(n) + ".jpg";
    usedNames.insert(Lowered(name));
    return name;
}

long CHtml::Ask()
{
    const char* text = AppString(kAskReplace);
    const std::string question = text && *text ? text : "Replace the web pages that are there already?";
    const long answer = ask ? ask(question.c_str(), true) : long(kUlvraErrUnexpectedStatus);
    if (answer == 0) {
        askBeforeOverwrite = 0;
        return kUlvraNoError;
    }
    if (AskTabletAnswered(answer))
        return kUlvraErrCancelled;
    return answer;
}

// For a reference pics/a.gif the name pics is reserved, so no picture file can take the place of
// that folder.
long CHtml::PrepareRun(const std::vector<std::string>& pageNames, const std::vector<CImLink*>& pictures)
{
    if (long err = ScanReferences())
        return Finish(err);
    // What the run copies and its pages keep their names; pictures take
    // what is left.
    for (const std::string& r : references)
        usedNames.insert(Lowered(r.substr(0, r.find('/'))));
    for (const std::string& p : pageNames)
        usedNames.insert(Lowered(p));
    plannedPictures.clear();
    // A null link still takes its place, with an empty name, so that index i stays frame i + 1;
    // WritePage then assigns a name itself.
    for (CImLink* link : pictures)
        plannedPictures.push_back(link ? AssignPictureName(link->FileName()) : std::string());

    if (!askBeforeOverwrite)
        return Finish(kUlvraNoError);
    const std::string out = outputFolder.Path();
    bool there = false;
    for (const std::string& p : pageNames)
        there = there || Exists(out + p);
    for (const std::string& p : plannedPictures)
        there = there || (!p.empty() && Exists(out + p));
    for (const std::string& r : references)
        there = there || Exists(out + r);
    return Finish(there ? Ask() : long(kUlvraNoError));
}

long CHtml::CopyReferencedFiles()
{
    if (long err = ScanReferences())
        return Finish(err);
    std::string folder;
    if (long err = TemplateFolder(folder))
        return Finish(err);
    const std::string out = outputFolder.Path();
    long first = kUlvraNoError;
    for (size_t i = 0; i < references.size(); ++i) {
        const std::string& relative = references[i];
        const std::string source = folder + relative;
        // Inside the template's folder even through links.
        const std::string real = FinalPath(source);
        if (!real.empty() && real.compare(0, folder.size(), folder) != 0)
            continue;
        // A file listed from an href may have gone since the scan and is passed over; a required
        // one goes on to the copy, so that its absence is reported.
        if (!required[i] && real.empty())
            continue;
        long err = MakeFolders(out, relative);
        if (!err && askBeforeOverwrite && Exists(out + relative))
            err = Ask();
        // A Cancel ends the copying at once; another error is remembered if it is the first, and
        // the loop goes on to the next file.
        if (err == kUlvraErrCancelled)
            return Finish(err);
        if (!err) {
            CFileSp from(source.c_str());
            CFileSp to((out + relative).c_str());
            err = from.Result() ? from.Result() : to.Result();
            if (!err)
                err = CopyFileData(to, from);
        }
        if (err && !first)
            first = err;
    }
    return Finish(first);
}

// The picture is saved first and the page only when that worked, so no page is written for a
// picture that failed. Only the pointer name is kept: the caller's string must live as long as
// PageName or WritePageFile may use it.
long CHtml::WritePage(const char* name, long number)
{
    pageName = name;
    frameNumber = number;
    // Frame 3 uses plannedPictures[2]. A number outside the plan, or an entry left empty for a
    // null link, gets a fresh name here.
    if (number >= 1 && static_cast<unsigned long>(number) <= plannedPictures.size() &&
        !plannedPictures[static_cast<size_t>(number - 1)].empty())
        pictureName = plannedPictures[static_cast<size_t>(number - 1)];
    else
        pictureName = AssignPictureName(pictureLink.FileName());
    pictureFailed = false;
    if (long err = SavePicture()) {
        pictureFailed = err != kUlvraErrCancelled;
        return Finish(err);
    }
    return Finish(WritePageFile());
}

// Fills the box on one side and shortens the other. In 640 by 480, a 1000 by 500 picture has ratio
// 2; 480 * 2 = 960 is wider than 640, so the height becomes 320. Smaller pictures are enlarged the
// same way, and a picture without a size gets the whole box.
void CHtml::FitSize(long w, long h, long bw, long bh, long& outW, long& outH)
{
    outW = bw;
    outH = bh;
    if (w <= 0 || h <= 0)
        return;
    const double a = double(w) / double(h);
    if (double(bh) * a > double(bw))
        outH = long(std::trunc(double(bw) / a));
    else if (double(bh) * a < double(bw))
        outW = long(std::trunc(double(bh) * a));
    outW = outW < 1 ? 1 : outW;
    outH = outH < 1 ? 1 : outH;
}

long CHtml::SavePicture()
{
    if (!pictureLink.IsValid() || pictureName.empty())
        return Finish(1);
    const CFileSp dest((std::string(outputFolder.Path()) + pictureName).c_str());
    if (dest.Result() || outputFolder.Result())
        return Finish(1);
    if (askBeforeOverwrite && FileExists(dest))
        if (long err = Ask())
            return Finish(err);

    CImage* loaded = nullptr;
    long err = LoadLinkImage(loaded, &pictureLink);
    std::unique_ptr<CImage> image(loaded);
    if (err)
        return Finish(err);
    if (!image)
        return Finish(1);
    CImFlip flip;
    // Turned in place before the fitting, since a quarter turn swaps the width and height FitSize
    // works from.
    if ((err = flip.TransformInto(image.get(), image.get(), CImVector(255, 255, 255, 255), &orientation, nullptr)))
        return Finish(err);
    long w = 0, h = 0;
    FitSize(long(image->Width()), long(image->Height()), pictureWidth, pictureHeight, w, h);
    std::unique_ptr<CImage> fitted(NewScratchImage(static_cast<unsigned long>(w), static_cast<unsigned long>(h)));
    if (!fitted || !fitted->IsValid())
        return Finish(kUlvraErrOutOfMemory);
    const bool same = fitted->Width() == image->Width() && fitted->Height() == image->Height();
    if (!(same ? fitted->CopyIVs(image.get()) : fitted->Resample(image.get(), CImage::kBilinear)))
        return Finish(kUlvraErrOutOfMemory);
    image.reset();

    FSSpec target = dest.FileSpec();
    return Finish(SaveProgramJpeg(fitted.get(), target));
}

// Compares the start of the marker text with each word, within available because the text does not
// end there; the rest becomes the suffix. No word of the table begins with another, so their order
// does not matter. A result of 0 leaves matched, value and kind untouched.
long CHtml::Value(const char* keyword, size_t available, size_t& matched, std::string& value, int& kind) const
{
    struct SKeyword {
        const char* word;
        int kind;
    };
    static const SKeyword kTable[] = {{"image", kFileValue},      {"back", kFileValue},   {"forward", kFileValue},
                                      {"mailto", kMailValue},     {"link", kUrlValue},    {"framenum", kNumberValue},
                                      {"totalframes", kNumberValue}};
    for (const SKeyword& k : kTable) {
        const size_t n = std::strlen(k.word);
        if (n > available || std::strncmp(keyword, k.word, n) != 0)
            continue;
        const std::string word = k.word;
        if (word == "image")
            value = pictureName.empty() ? HtmlPictureName("") : pictureName;
        else if (word == "back" && backPresent)
            value = backPage;
        else if (word == "forward" && forwardPresent)
            value = forwardPage;
        else if (word == "mailto" && mailPresent)
            value = mailAddress;
        else if (word == "link" && linkPresent)
            value = webLink;
        else if (word == "framenum" && frameNumber != 0)
            value = std::to_string(frameNumber);
        else if (word == "totalframes" && totalFrames != 0)
            value = std::to_string(totalFrames);
        else
            continue;
        matched = n;
        kind = k.kind;
        return 1;
    }
    return 0;
}

// Copies the text between markers and replaces each marker. On frame 3, ~~See `framenum of 9~ has
// the prefix "See ", a keyword 8 characters long and the suffix " of 9", and becomes See 3 of 9;
// on frame 0 it vanishes. After an error, page may hold a partly filled text.
long CHtml::FillTemplate(std::string& page)
{
    page.clear();
    if (long err = LoadTemplate())
        return err;
    const std::string_view text(templateText, templateSize);
    // context is fed each piece that goes into the page, in the same order, because the escaping
    // of a value depends on the text before it.
    CHtmlContext context;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find("~~", at);
        if (open == std::string_view::npos) {
            page.append(text.substr(at));
            context.Feed(text.substr(at));
            return Finish(kUlvraNoError);
        }
        page.append(text.substr(at, open - at));
        context.Feed(text.substr(at, open - at));
        const size_t close = text.find('~', open + 2);
        if (close == std::string_view::npos)
            return Finish(1);
        const size_t tick = text.find('`', open + 2);
        if (tick == std::string_view::npos || tick > close)
            return Finish(1);
        const std::string_view prefix = text.substr(open + 2, tick - open - 2);
        size_t matched = 0;
        std::string value;
        int kind = kFileValue;
        // When no value is given the prefix and suffix are dropped too, from the page and from
        // context alike.
        if (Value(text.data() + tick + 1, close - tick - 1, matched, value, kind)) {
            const std::string_view suffix = text.substr(tick + 1 + matched, close - tick - 1 - matched);
            page.append(prefix);
            context.Feed(prefix);
            // The prefix has to be fed first, as it may open the very attribute the value lands
            // in.
            const std::string placed = Placed(value, kind, context.Place());
            page.append(placed);
            context.Feed(placed);
            page.append(suffix);
            context.Feed(suffix);
        }
        // The search goes on in the template, not in the filled page, so a tilde in a value cannot
        // start a marker.
        at = close + 1;
    }
}

long CHtml::WritePageFile()
{
    if (long err = LoadTemplate())
        return Finish(err);
    if (!pageName)
        return Finish(kUlvraErrInvalidParameter);
    const CFileSp dest((std::string(outputFolder.Path()) + pageName).c_str());
    if (long err = dest.Result())
        return Finish(err);
    std::string page;
    // The page is built whole in memory before the question and the write, so a broken marker
    // neither bothers the user nor touches the old file.
    if (long err = FillTemplate(page))
        return Finish(err);
    if (askBeforeOverwrite && FileExists(dest))
        if (long err = Ask())
            return Finish(err);
    return Finish(WriteFileWhole(dest, page.data(), static_cast<unsigned long>(page.size()), kTextType, kHtmlCreator));
}
