// The web pages of a show, one at a time from one template: the template
// is read once, the files it refers to are copied beside the pages, each
// page's picture is saved as a JPEG file and the page is written with its
// markers filled in.
//
// A marker is "~~", a prefix, a backquote, a keyword with its suffix, and
// the closing "~" (the first '~' after the "~~"). It becomes prefix, value
// and suffix, or nothing when its keyword gives no value:
//
//   keyword       value                       when
//   image         the page's picture file     always
//   back          the previous page           there is one
//   forward       the next page               there is one
//   mailto        the mail address            one was given
//   link          the web link                one was given
//   framenum      the page's number           it is not 0
//   totalframes   the number of pages         it is not 0
//
// Values are made safe for where they land in the page: escaped as HTML in
// text and attribute values, and the names of files percent-encoded where
// an attribute holds a URL (src, href, ...), so that a picture named
// "a&b #1.tif" still loads.
//
// Every picture of a run has a name of its own (a second "Summer Day.tif"
// gives Summer_Day-2.jpg), and the files a template refers to are copied
// only from inside its folder. A run asks once, before it writes anything,
// whether files already there may be replaced; the files it then writes
// replace those of an earlier run. Each file is written beside its place
// and renamed over it, so that a failure leaves the old one.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>
#include <foundation/CMatrix.h>

#include <links/CImLink.h>

#include <set>
#include <string>
#include <vector>

class CHtml : public CBaseObject {
public:
    // The question before files are replaced: 0 for OK (AskTablet's form).
    using AskProc = long (*)(const char* text, bool withCancel);
    static constexpr unsigned long kTextRoom = 256;
    // A longer template is refused (22).
    static constexpr unsigned long kMaxTemplateSize = 16ul << 20;

    explicit CHtml(const CFileSp& templateFile);
    CHtml(const CHtml&) = delete;
    CHtml& operator=(const CHtml&) = delete;
    ~CHtml() override;

    // Reads the template the first time. The template spec's code, 9, 22,
    // the read's error, 1 for an empty template (on every call), else 0.
    long LoadTemplate();
    // Lists what the template refers to and gives the pages' pictures their
    // names (pictures[i] goes with frame i + 1); then, while asking is on
    // and any page, picture or copy of the run is there already, asks once:
    // OK turns asking off, Cancel gives 24, a question nobody answered its
    // own code. Nothing is written.
    long PrepareRun(const std::vector<std::string>& pageNames, const std::vector<CImLink*>& pictures);
    // Copies every file the template refers to from its folder into the
    // output folder (sub-folders made as needed). A value that names no file
    // inside the template's folder is skipped; a missing file is told (by
    // the copy) and the others are still copied. 0 or the first error.
    long CopyReferencedFiles();
    // Stores the name and number, saves the picture, writes the page.
    long WritePage(const char* pageName, long frameNumber);
    // The current picture as a JPEG file, fitted into the picture box under
    // the orientation. 1 without a valid link or a usable name.
    long SavePicture();
    // The page from the template: 0, 24 when replacing was refused, 1 for a
    // marker without its "~" or its backquote (nothing is written then).
    long WritePageFile();

    // The files the template refers to, relative to its folder, in the
    // order found (after LoadTemplate). href values are listed only for
    // files that are there.
    const std::vector<std::string>& ReferencedFiles();
    // The name of the current page's picture (after WritePage).
    const std::string& PictureName() const { return pictureName; }
    // The name the keyword image gives until the next WritePage names it.
    void SetPictureName(const std::string& name) { pictureName = name; }
    // The last WritePage failed in saving its picture.
    bool PictureFailed() const { return pictureFailed; }
    // The page as filled in, without writing it: the same rules and codes.
    long FillTemplate(std::string& page);

    // What the caller sets before each page.
    CFileSp outputFolder;
    CImLink pictureLink;
    char backPage[kTextRoom] = {};
    char forwardPage[kTextRoom] = {};
    char mailAddress[kTextRoom] = {};
    char webLink[kTextRoom] = {};
    long totalFrames = 0;
    long pictureWidth = 640;
    long pictureHeight = 480;
    unsigned char backPresent = 0;
    unsigned char forwardPresent = 0;
    unsigned char mailPresent = 0;
    unsigned char linkPresent = 0;
    unsigned char askBeforeOverwrite = 0;
    C22Matrix orientation;
    AskProc ask;

    const char* PageName() const { return pageName; }
    long FrameNumber() const { return frameNumber; }
    const CFileSp& TemplateFile() const { return templateFile; }

    // The size a picture of w by h takes in a box of bw by bh, proportions
    // kept, the computed side truncated (at least 1).
    static void FitSize(long w, long h, long bw, long bh, long& outW, long& outH);

private:
    long ScanReferences();
    long Value(const char* keyword, size_t available, size_t& matched, std::string& value, int& kind) const;
    long Ask();
    long TemplateFolder(std::string& folder) const;
    std::string AssignPictureName(const char* fileName);
    long Finish(long result) const;

    const char* pageName = nullptr;
    CFileSp templateFile;
    unsigned char templateNotLoaded = 1;
    unsigned long templateSize = 0;
    char* templateText = nullptr;
    long frameNumber = 0;
    bool scanned = false;
    std::vector<std::string> references;
    std::vector<bool> required;
    std::vector<std::string> plannedPictures;
    std::set<std::string> usedNames;
    std::string pictureName;
    bool pictureFailed = false;
};
