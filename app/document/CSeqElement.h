// One slide of the show: the picture it shows (an image link of the link
// table, which owns every link), its thumbnail for the film strips, the
// orientation it is drawn under, how long it stays, the transition into the
// next slide and its sound. A slide without a picture is blank: it keeps a
// place in the sequence and draws as an empty cell.
//
// A slide may use a copy of its picture in the show's media folder (the
// media-copy link): the link in use is then the copy.
#pragma once

#include "document/CSoundFxData.h"

#include <foundation/CBaseObject.h>
#include <foundation/CImVector.h>
#include <foundation/CMatrix.h>

class CImage;
class CImCreation;
class CImLink;
class CImParms;
class CSavedFile;
class CSpoolSys;
class CStack;

class CSeqElement : public CBaseObject {
public:
    static constexpr unsigned long kNameArea = 256;
    // Only this much of the name area carries the name (63 characters).
    static constexpr unsigned long kNameUsed = 64;
    // The slide block of a show file.
    static constexpr unsigned long kBlockSize = 328;
    // The least a slide takes in a show file: the block and three presence
    // words.
    static constexpr unsigned long kLeastRecord = kBlockSize + 12;
    static constexpr float kDefaultDuration = 5.0f;
    static constexpr float kDefaultSpeed = 0.5f;

    // States the film strips give a slide.
    enum : unsigned char { kPlain = 0, kSelected = 1, kCurrent = 2 };
    // Drawing modes; only this one draws.
    static constexpr long kRenderCell = 1;

    // The thumbnail (may be null) becomes the slide's.
    explicit CSeqElement(CImage* thumbnail = nullptr);
    CSeqElement(const CSeqElement&) = delete;
    CSeqElement& operator=(const CSeqElement&) = delete;
    ~CSeqElement() override;

    bool IsValid() const { return valid != 0; }
    // The media-copy link when the slide uses it, else the picture link.
    CImLink* ImLink() const { return useCopy ? mediaLink : pictureLink; }
    bool IsBlank() const { return ImLink() == nullptr; }
    CImLink* PictureLink() const { return pictureLink; }
    CImLink* MediaLink() const { return mediaLink; }
    bool UsesCopy() const { return useCopy != 0; }
    CImage* Thumbnail() const { return thumbnail; }
    // Stops or starts showing the media copy.
    void SetUseCopy(bool on) { useCopy = on ? 1 : 0; }

    // The picture link, media-copy link, use-copy flag and orientation kept
    // before a text page replaces the slide's picture, and put back by its
    // undo.
    void KeepPictureForUndo();
    void RestoreKeptPicture();

    // Deletes the thumbnail, makes the slide plain and drops its picture.
    void ClearPicture();
    // Stores the picture link and, when its file is there, builds the
    // thumbnail (from image when given, else from the link). A thumbnail
    // that cannot be built drops the link and tells the user; a missing
    // file keeps the link without a thumbnail.
    void SetPicture(CImLink* link, CImage* image);
    // Stores the media-copy link; with a show file open its thumbnail is
    // built from the copy found in the media folder. A copy whose thumbnail
    // cannot be built empties the slide, tells the user and makes the next
    // SetPicture drop its link too.
    void SetMediaLink(CImLink* link, CImage* image);
    // A new thumbnail: a copy of image when given, else link's (the link in
    // use when null) 100-pixel thumbnail made opaque. A blank slide gets
    // none and 0.
    long BuildThumbnail(CImage* image, CImLink* link);
    // Draws the slide into a film-strip cell: the thumbnail under the
    // orientation, blank cells, the dragged and selected looks. Only mode 1
    // draws; other modes leave the cell alone. The cell's origin and active
    // area are as they were afterwards.
    long RenderThumbnail(long mode, CImage* cell, bool smallStrip);

    // The orientation multiplied in place by a quarter turn or a mirror.
    const C22Matrix& Orientation() const { return orientation; }
    void Rotate90();
    void Rotate270();
    void FlipHorizontal();
    void FlipVertical();

    void SetSoundFx(const CSoundFxData& data) { sound = data; }
    void GetSoundFx(CSoundFxData& data) const { data = sound; }
    CSoundFxData& SoundFx() { return sound; }
    const CSoundFxData& SoundFx() const { return sound; }

    // The transition name (a text of at most 63 characters; empty means the
    // show's default).
    const char* TransitionName() const { return transition; }
    void SetTransitionName(const char* name);

    // The slide's record of a show file: its media copies made as the file
    // needs them, then the record pushed. 0 or the first error.
    long Save(CStack& stack, bool standAlone, bool toNewFile);
    // Pops one slide record into this slide. A record that the stack does
    // not hold whole, or that carries values no slide has, gives 2 (or the
    // link record's own error); what was read before stays.
    long Load(CStack& stack);
    // The sound file copied into the media folder of the show being saved
    // stand-alone, when it is a wave file not there yet (or the show goes
    // to a new file).
    long CopySoundToMedia(CSavedFile* file, bool toNewFile);

    // A slide that uses a media copy is turned back into a plain picture
    // link to the copy found in that show's media folder (and its sound's
    // media file likewise). 0 when the slide uses no copy.
    long ResolveMediaCopy(const CFileSp* showSpec);
    long ResolveMediaCopyIn(CSavedFile* showFile);

    // The slide's picture and sound found again when they are not where
    // the slide says: the picture (only with a show file open) in the media
    // folder, then through the image library's search, which may ask the
    // user; the sound file in the media folder, the sound manager's
    // category folder, the show's remembered sound folders or, asking, the
    // open dialog. 0, 24 when the user stopped (a picture not found makes
    // the slide blank), else the picture's error or else the sound's.
    long FindMissingMedia();
    // Before a show plays: 0 all there, 1 the picture missing, 2 the sound
    // file missing, 3 the CD track past the disc's tracks. showFile is the
    // open show file or null.
    long CheckMedia(CSavedFile* showFile);

    // Fields the film strips and the dialogs write.
    unsigned char state = kPlain;
    float duration = kDefaultDuration;
    C22Matrix orientation;
    float speed = kDefaultSpeed;
    // Set while only the film strip's undo copy holds the slide.
    unsigned char undoHeld = 0;
    // Set while the big film strip drags the slide: drawn desaturated.
    unsigned char dragged = 0;

private:
    // Drops the links and tells the user that the picture could not be read.
    void TellUnreadable(CImLink* link);

    unsigned char valid = 0;
    CImLink* pictureLink = nullptr;
    CImage* thumbnail = nullptr;
    CImLink* mediaLink = nullptr;
    unsigned char useCopy = 0;
    char transition[kNameArea] = {};
    CSoundFxData sound;
    unsigned char copyFailed = 0;
    CImLink* keptPictureLink = nullptr;
    CImLink* keptMediaLink = nullptr;
    unsigned char keptUseCopy = 0;
    C22Matrix keptOrientation;
};

// The cells' shared pictures, from the resource environment the small film
// strip was set up from: 0; 15 for no environment or one that is not valid,
// 14 for one that is not a resource environment, 16 for one outside the
// application spool system's pool, or the image's error.
long LoadSlideCellImages(CSpoolSys* env);
void FreeSlideCellImages();
CImage* SlideCellBackground();
CImage* SlideCellOverlay();
// The colour of a blank cell: the background's first pixel while it is
// loaded, dark grey before and after.
CImVector SlideBlankColour();
// The selected slide's look: entry i is the channel value i brightened.
const unsigned char* SlideHighlightTable();
