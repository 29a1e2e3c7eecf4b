// Finding a show's missing pictures and sounds again, and checking a slide's
// media before the show plays.
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"
#include "playback/CCDController.h"
#include "playback/CSoundMgr.h"
#include "shell/CGetPutFile.h"

#include <services/COmbrix_Utilities_File.h>

#include <links/CImLink.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32Files.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kLocateText = "The file \"%s\" cannot be found.  Please locate it in the next dialog.";
// The entries are separated by null characters and the list ends with an empty one, so its length
// must come from sizeof; a string built from the bare pointer would stop after the description.
constexpr char kWaveFilter[] = "Sound Files (*.WAV)\0*.wav\0";

// Found in place or in the show's media folder.
bool FoundThroughShow(CSavedFile& show, const CFileSp& spec)
{
    // Only the result of the mapping counts here; the mapped path is dropped and the slide's link
    // keeps its own.
    CFileSp mapped;
    return show.MapToMediaFolder(mapped, spec) == kUlvraNoError;
}

}  // namespace

// Looks after the picture, then the sound, each with its own result, so a picture given up still
// lets the sound be searched for. Both steps may ask the user and may change the slide.
long CSeqElement::FindMissingMedia()
{
    if (IsBlank())
        return kUlvraNoError;
    long pictureResult = kUlvraNoError;
    CSavedFile* show = GetSavedFile();
    // Without a saved file there is no media folder to search, so the picture is left unchecked.
    if (show && !FoundThroughShow(*show, ImLink()->FileSpec())) {
        CFileSp wanted(ImLink()->FileSpec());
        unsigned char found = 0;
        const long r = COmbrix_Utilities_File::FileExists_IfNot_FindIt(wanted, &found, 1, 1, 1);
        // The links stay the table's: the slide only lets go of them.
        auto empty = [this] {
            useCopy = 0;
            SetPicture(nullptr, nullptr);
        };
        // Existence is tested before the result: a search that reports success but leaves a path
        // to no file counts as cancelled too, and the slide is emptied.
        if (!FileExists(wanted) || r == kUlvraErrCancelled) {
            empty();
            pictureResult = kUlvraErrCancelled;
        } else if (r == kUlvraNoError) {
            CImLink* link = nullptr;
            CImLinkMgr* links = GetImLinkMgr();
            if (!links || links->AcquireFile(link, wanted) || !link) {
                empty();
                pictureResult = kUlvraErrFileNotFound;
            } else {
                useCopy = 0;
                SetPicture(link, nullptr);
                if (CNanoFilmstrip* strip = GetNanoFilmstrip())
                    strip->modified = true;
            }
        } else {
            // On other errors the slide keeps its old link, and only the code is reported.
            pictureResult = r;
        }
    }

    long soundResult = kUlvraNoError;
    // Four places are tried in turn, each only while the one before failed: the stored path, the
    // show's media folder, the sound manager's relinking, and last the film strip with a prompt.
    // Without a sound manager the not-found code stands and the prompt follows.
    if (sound.flags & CSoundFxData::kSoundFile) {
        const CFileSp spec = sound.SoundFileSp();
        if (!FileExists(spec)) {
            soundResult = kUlvraErrFileNotFound;
            if (show && FoundThroughShow(*show, spec))
                soundResult = kUlvraNoError;
            if (soundResult) {
                if (CSoundMgr* mgr = GetSoundMgr())
                    soundResult = mgr->RelinkSoundFile(sound);
            }
            if (soundResult) {
                if (CNanoFilmstrip* strip = GetNanoFilmstrip()) {
                    CFileSp copy(spec);
                    soundResult = strip->LocateSoundFile(copy, true);
                    if (soundResult == kUlvraNoError) {
                        sound.SetFileSp(copy);
                        // The path just set was found as it stands, so the relative mark of the
                        // old one must go with it.
                        sound.flags &= ~CSoundFxData::kMediaRelative;
                    }
                }
            }
        }
    }
    // The picture's error hides the sound's; a cancelled sound search is seen by the caller only
    // when the picture was fine.
    return pictureResult ? pictureResult : soundResult;
}

// Asks nothing and changes nothing on the slide. The first failure decides: 1 for the picture, 2
// for a sound file, 3 for a CD track, so a slide lacking both picture and sound reports 1.
long CSeqElement::CheckMedia(CSavedFile* showFile)
{
    if (showFile) {
        if (ImLink() && !FoundThroughShow(*showFile, ImLink()->FileSpec()))
            return 1;
    } else if (ImLink() && !FileExists(ImLink()->FileSpec())) {
        return 1;
    }
    if (!(sound.flags & CSoundFxData::kHasSound))
        return 0;
    if (sound.flags & CSoundFxData::kSoundFile) {
        const CFileSp spec = sound.SoundFileSp();
        const bool there = showFile ? FoundThroughShow(*showFile, spec) : FileExists(spec);
        return there ? 0 : 2;
    }
    if (sound.flags & CSoundFxData::kCDTrack) {
        CSoundMgr* mgr = GetSoundMgr();
        CCDController* cd = mgr ? mgr->CDController() : nullptr;
        // Without a CD controller the track cannot be judged and passes.
        if (!cd)
            return 0;
        if (showFile && !cd->IsOpen())
            cd->Open();
        // Track numbers count from 1: with 10 tracks on the disc, track 10 passes and track 11
        // gives 3.
        if (sound.cdTrack > long(cd->TrackCount()))
            return 3;
    }
    return 0;
}

namespace {

long FindShowMedia(CNanoFilmstrip& show)
{
    CSequence* slides = show.Sequence();
    if (!slides)
        return kUlvraNoError;
    for (unsigned long i = 0; i < slides->Count(); ++i) {
        CSeqElement* slide = (*slides)[i];
        // Only a cancel ends the walk; a slide with another error is passed over so that the later
        // slides still get their turn.
        if (slide && slide->FindMissingMedia() == kUlvraErrCancelled)
            return kUlvraErrCancelled;
    }
    return kUlvraNoError;
}

// Writes spec only on success; after an error or a cancel the caller still has the old path.
long LocateShowSound(CNanoFilmstrip& show, CFileSp& spec, bool prompt)
{
    // Folders where earlier sounds were found come first. For a missing C:\a\bell.wav and a
    // remembered D:\sounds, the candidate is D:\sounds\bell.wav.
    for (unsigned long i = 0; i < show.soundFolders.Count(); ++i) {
        CFileSp candidate = show.soundFolders[i];
        if (ReplaceFileName(candidate, spec) == kUlvraNoError && FileExists(candidate)) {
            spec = candidate;
            return kUlvraNoError;
        }
    }
    if (!prompt)
        return kUlvraErrFileNotFound;
    char folder[260] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    char name[CFileSp::kPathRoom] = {};
    GetFileName(spec, name);
    char text[sizeof name + 128] = {};
    std::snprintf(text, sizeof text, kLocateText, name);
    if (CAppl* appl = CAppl::Appl())
        appl->NotifyError(text);
    CGetPutFile dialog;
    if (!dialog.IsValid())
        return kUlvraErrOutOfMemory;
    char typeSpec[8];
    CGetPutFile::MakeTypeSpec(typeSpec, "WAVE", "wav");
    CFileSp chosen;
    bool cancelled = false;
    const std::string filter(kWaveFilter, sizeof kWaveFilter);
    const long err = dialog.GetFile(chosen, &cancelled, 1, typeSpec, filter.c_str());
    // Tested before the error, so that giving up is told apart from a dialog that failed.
    if (cancelled)
        return kUlvraErrCancelled;
    if (err || !FileExists(chosen)) {
        SetCurrentDirectoryA(folder);
        return kUlvraErrFileNotFound;
    }
    CFileSp chosenFolder;
    GetFolderSpec(chosenFolder, chosen);
    // Remembering the folder means that several sounds moved together need only one prompt; the
    // loop above finds the rest.
    show.soundFolders.AddItems(&chosenFolder, 1);
    spec = chosen;
    return kUlvraNoError;
}

class CShowMediaFinder : public CMissingMediaFinder {
public:
    long FindMissingMedia(CNanoFilmstrip& show) override { return FindShowMedia(show); }
    long LocateSoundFile(CNanoFilmstrip& show, CFileSp& spec, bool prompt) override
    {
        return LocateShowSound(show, spec, prompt);
    }
};

}  // namespace

CMissingMediaFinder* ShowMediaFinder()
{
    static CShowMediaFinder finder;
    return &finder;
}
