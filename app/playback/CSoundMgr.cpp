/*
 * Plays a slide's sound as a wave file or a CD track, fades both kinds out through the mixer, and
 * lists the sounds to choose from. Creation loads the folder texts and hands them to the one
 * global manager, which then uses the same index for a folder's text and its resolved spec. A
 * category listing fills found with files and names with cells of equal index, so a new listing
 * empties both first. The fades meet in FadeDown, which blocks its caller until the sound has
 * stopped; PlaySoundFx may run such a fade before it starts the next sound.
 */
#include "playback/CSoundMgr.h"

#include "document/CSavedFile.h"
#include "document/FileSpecHelpers.h"
#include "playback/CCDController.h"
#include "document/CSoundFxData.h"
#include "playback/CTabCell.h"
#include "shell/AppString.h"
#include "shell/CFileSearch.h"
#include "shell/DataResourceEnv.h"

#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32Kernel.h>
#include <win32/Win32Multimedia.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kWaveType = 0x57415645;  // 'WAVE'
constexpr const char* kFolderList = "win sound folders";
constexpr const char* kDataFile = "soundmgr.dat";
constexpr long kTrackNameText = 82;

CSoundMgr* gSoundMgr = nullptr;
CResourceEnv* gSoundEnv = nullptr;

// The name part of the spec without its extension.
std::string BaseName(const CFileSp& spec)
{
    char name[CFileSp::kPathRoom] = {};
    GetFileName(spec, name);
    std::string base = name;
    if (size_t dot = base.rfind('.'); dot != std::string::npos)
        base.resize(dot);
    return base;
}

CSpoolEnv* SpoolEnv()
{
    CAppl* appl = CAppl::Appl();
    return appl ? appl->SpoolEnv() : nullptr;
}

}  // namespace

CSoundMgr::CSoundMgr() : folders(CDynParms(0, 32, 1.0f))
{
    found = new CSpoolDynTable<FSSpec>(CSdtCreation<FSSpec>(SpoolEnv(), CDynParms(10, 10, 1.0f)), CSdtParms<FSSpec>());
    cd = new CCDController;
    mixer = new CMixer;
    names = new CSpoolDynTable<CTabCell*>(CSdtCreation<CTabCell*>(SpoolEnv(), CDynParms(10, 10, 1.0f)),
                                          CSdtParms<CTabCell*>());
    // Validity rests on the name table; a computer without a CD drive or an open mixer still gets
    // a valid manager.
    valid = names && names->IsValid() ? 1 : 0;
}

CSoundMgr::~CSoundMgr()
{
    // The fades use the controller and the mixer, so they come before the deletes. A CD that was
    // already playing when the controller opened is left playing.
    if (valid && cd && cd->IsAvailable() && mixer && mixer->IsOpen()) {
        if (!cd->WasPlayingAtOpen() && cd->IsPlaying())
            FadeOutCD(2.0f);
        FadeOutWave(2.0f);
    }
    delete cd;
    delete mixer;
    delete found;
    // The table holds plain pointers, so the cells are deleted through it while it still exists.
    ClearSoundList();
    delete names;
    delete folderTexts;
}

long CSoundMgr::SetCategoryFolders(CIxText* texts)
{
    delete folderTexts;
    folderTexts = texts;
    if (!texts)
        return kUlvraNoError;
    CIxTxHolder hold(texts, 1);
    if (!hold.IsValid())
        return kUlvraErrOutOfMemory;
    CAppl* appl = CAppl::Appl();
    const long count = std::min<long>(texts->entries_(), kCategoryFolders);
    for (long i = 0; i < count; ++i) {
        CFileSp folder;
        const char* text = texts->Text(i);
        if (appl && text)
            appl->ResolveApplRelative(text, folder);
        // A text that is missing or does not resolve still adds a folder. Skipping it would shift
        // the later ones, and when the table starts empty folder i must match text i, which
        // RelinkSoundFile reads by category.
        folders.AddItems(&folder, 1);
    }
    return kUlvraNoError;
}

long CSoundMgr::SetCategoryFolder(unsigned n, const CFileSp& folder)
{
    // An index past the end is not kept: with 3 folders, setting folder 9 creates folder 3.
    if (n < folders.Count())
        folders[n] = folder;
    else
        folders.AddItems(&folder, 1);
    return kUlvraNoError;
}

void CSoundMgr::ClearSoundList()
{
    if (!names)
        return;
    CHolder hold(names);
    if (!hold.IsHeld())
        return;
    for (unsigned long i = 0; i < names->Count(); ++i)
        delete (*names)[i];
    names->RemoveAll();
}

long CSoundMgr::ListCategorySounds(unsigned folder)
{
    if (folder >= kCategoryFolders || folder >= folders.Count() || !found || !names)
        return kUlvraErrOutOfMemory;
    ClearSoundList();
    found->RemoveAll();
    CFileSearch search(found, kWaveType, ".wav");
    if (!search.IsValid())
        return kUlvraErrOutOfMemory;
    // Clearing valid on a failed search also makes the destructor skip its closing fades.
    if (long err = search.Search(folders[folder], nullptr)) {
        valid = 0;
        return err;
    }
    CHolder holdFound(found);
    CHolder holdNames(names);
    if (!holdFound.IsHeld() || !holdNames.IsHeld())
        return kUlvraErrOutOfMemory;
    for (unsigned long i = 0; i < found->Count(); ++i) {
        std::string base = BaseName(CFileSp((*found)[i]));
        // The cell's value is the file's index in found, so a chosen name leads back to its file
        // even if the cells are shown in another order.
        CTabCell* cell = new CTabCell(base.c_str(), long(i));
        // The table's owner deletes a cell once it is appended; one that could not be appended is
        // still ours to delete. Cells added before the failure stay listed until the next clear.
        if (!cell || !names->Append(&cell, 1)) {
            delete cell;
            return kUlvraErrOutOfMemory;
        }
    }
    holdNames.SetChanged();
    return kUlvraNoError;
}

long CSoundMgr::ListCDTracks()
{
    if (!names)
        return kUlvraErrOutOfMemory;
    // The files go too, although tracks have none, so that no index can reach a file of the
    // category listed before.
    ClearSoundList();
    if (found)
        found->RemoveAll();
    if (!cd)
        return kUlvraNoError;
    CHolder hold(names);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    const unsigned long tracks = cd->TrackCount();
    for (unsigned long t = 1; t <= tracks; ++t) {
        char text[kAppStringSize + 16] = {};
        // The application text is itself the format and receives the track number. When it is
        // missing or empty the bare number is shown, "7" for track 7.
        const char* format = AppString(kTrackNameText);
        std::snprintf(text, sizeof text, format && *format ? format : "%d", int(t));
        CTabCell* cell = new CTabCell(text, 0);
        if (!cell || !names->Append(&cell, 1)) {
            delete cell;
            return kUlvraErrOutOfMemory;
        }
    }
    hold.SetChanged();
    return kUlvraNoError;
}

unsigned CSoundMgr::FoundSoundCount() const { return found ? unsigned(found->Count()) : 0; }

long CSoundMgr::FoundSoundFileSp(unsigned n, CFileSp& out) const
{
    if (!found || n >= found->Count())
        return kUlvraErrOutOfMemory;
    CHolder hold(found);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    out = CFileSp((*found)[n]);
    return kUlvraNoError;
}

unsigned long CSoundMgr::SoundNameCount() const { return names ? names->Count() : 0; }

CTabCell* CSoundMgr::SoundName(unsigned long n) const
{
    if (!names || n >= names->Count())
        return nullptr;
    CHolder hold(names);
    return hold.IsHeld() ? (*names)[n] : nullptr;
}

unsigned CSoundMgr::IndexOfSoundName(const CFileSp& file) const
{
    if (!names)
        return unsigned(kUlvraErrOutOfMemory);
    CHolder hold(names);
    if (!hold.IsHeld())
        return unsigned(kUlvraErrOutOfMemory);
    const std::string base = BaseName(file);
    for (unsigned long i = 0; i < names->Count(); ++i)
        if (std::strcmp((*names)[i]->Name(), base.c_str()) == 0)
            return unsigned(i);
    return unsigned(-1);
}

long CSoundMgr::PlaySoundFx(CSoundFxData& sound, bool fadeFirst)
{
    // The fade blocks, so the old sound is silent and the mixer levels are back before the new one
    // starts at its normal volume.
    if ((sound.flags & CSoundFxData::kFade) && fadeFirst)
        FadeOutAll(1.0f);
    // The CD flag is tested first and each path through it returns, so a sound with both flags
    // plays its track and not its file.
    if (sound.flags & CSoundFxData::kCDTrack) {
        if (!cd || !cd->IsAudioTrack(sound.cdTrack))
            return kUlvraErrNotFound;
        if (sound.flags & CSoundFxData::kPlayOn) {
            cd->PlayFromTrack(sound.cdTrack);
            return kUlvraNoError;
        }
        // A track that plays on has returned above and leaves the loop fields alone. From here the
        // track number is stored even without looping; the loop flag is set here and cleared
        // through SetCDLoop.
        cd->PlayTrack(sound.cdTrack);
        if (sound.flags & CSoundFxData::kLoop)
            cdLoopFlag = 1;
        loopTrack = sound.cdTrack;
        return kUlvraNoError;
    }
    if (sound.flags & CSoundFxData::kSoundFile) {
        const CFileSp file = sound.SoundFileSp();
        // SND_ASYNC returns while the sound plays, and SND_NODEFAULT keeps the system's default
        // sound from replacing a file that is not found.
        DWORD how = SND_FILENAME | SND_ASYNC | SND_NODEFAULT;
        if (sound.flags & CSoundFxData::kLoop)
            how |= SND_LOOP;
        // While a wave is to play on, SND_NOSTOP makes the call fail rather than cut it off. The
        // flag therefore stays set until a later sound gets through: a second slide's sound is
        // dropped during a long wave, and one after its end plays and clears the flag.
        if (wavePlayOn)
            how |= SND_NOSTOP;
        const BOOL played = PlaySoundA(file.Path(), nullptr, how);
        if (wavePlayOn && played)
            wavePlayOn = 0;
        if ((sound.flags & CSoundFxData::kPlayOn) && played)
            wavePlayOn = 1;
    }
    return kUlvraNoError;
}

long CSoundMgr::FadeSteps(float seconds)
{
    // The product is taken in double with 0.01f as it is stored, just below
    // a hundredth: whole seconds come out one step short (2.0 s gives 19).
    const double steps = double(seconds) * double(1000.0f) * double(0.01f);
    // Written as a negated comparison so that NaN gives 0 steps, as negative and very short times
    // do. For 0.5 s the product is just under 5 and truncates to 4; the upper bound keeps the
    // conversion to long in range.
    if (!(steps >= 1.0))
        return 0;
    return steps >= 1e6 ? 1000000 : long(steps);
}

void CSoundMgr::SetFadeLevel(CMixer::ESource source, float left, float right)
{
    if (!mixer)
        return;
    if (source == CMixer::kCD)
        mixer->SetCDVolume(left, right);
    else
        mixer->SetWaveVolume(left, right);
}

void CSoundMgr::StopCD()
{
    if (cd)
        cd->Stop();
}

// A null name starts nothing and stops the wave that is playing.
void CSoundMgr::StopWave() { sndPlaySoundA(nullptr, SND_NODEFAULT | SND_ASYNC); }

void CSoundMgr::WaitForStep(const CTimer& step)
{
    // The fade runs inside an event handler: the timer's delay sleeps, which
    // keeps the processor free for the sound output, and follows a clock
    // that is stepped rather than one that runs.
    const unsigned long elapsed = step.DeltaMilliSeconds();
    // With 30 ms gone, 70 remain to sleep. Returning at 100 or more also keeps the unsigned
    // subtraction below from wrapping to a huge delay.
    if (elapsed >= kFadeStepMs)
        return;
    CTimer wait;
    wait.DelayMilliSeconds(kFadeStepMs - elapsed);
}

namespace {
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

// Uses the mixer without a check: callers first make sure that it is open and has the sources.
void CSoundMgr::FadeDown(std::initializer_list<CMixer::ESource> sources, float seconds)
{
    constexpr size_t kMost = 2;
    CMixer::ESource source[kMost];
    CMixer::SLevels start[kMost], level[kMost], delta[kMost];
    size_t count = 0;
    const long n = FadeSteps(seconds);
    for (CMixer::ESource s : sources) {
        if (count == kMost)
            break;
        source[count] = s;
        // The starting levels are kept apart from the running ones because they are given back at
        // the end.
        start[count] = level[count] = mixer->SourceLevels(s);
        // Each channel falls by its own equal share, so the left-right balance holds: 0.8 and 0.4
        // over 4 steps lose 0.2 and 0.1 a step. With no steps the division is avoided.
        delta[count].left = n ? start[count].left / float(n) : 0.0f;
        delta[count].right = n ? start[count].right / float(n) : 0.0f;
        ++count;
    }
    for (long i = 0; i < n; ++i) {
        // The timer starts just before the wait, so a step sleeps close to its full 100 ms and the
        // level drops afterwards. A 2.0 s fade thus sleeps for about 1.9 s.
        CTimer step;
        step.RememberMilliSeconds();
        WaitForStep(step);
        for (size_t k = 0; k < count; ++k) {
            level[k].left = Clamp01(level[k].left - delta[k].left);
            level[k].right = Clamp01(level[k].right - delta[k].right);
            SetFadeLevel(source[k], level[k].left, level[k].right);
        }
    }
    // Rounding can leave a small remainder, and a fade without steps has not lowered anything yet,
    // so silence is set outright before the stop.
    for (size_t k = 0; k < count; ++k)
        SetFadeLevel(source[k], 0.0f, 0.0f);
    // The wave stops before the CD.
    for (size_t k = count; k-- > 0;)
        source[k] == CMixer::kCD ? StopCD() : StopWave();
    // The levels return only after both stops; earlier, the sound would be heard again at full
    // volume. Without this, later sounds would stay silent.
    for (size_t k = 0; k < count; ++k)
        SetFadeLevel(source[k], start[k].left, start[k].right);
}

long CSoundMgr::FadeOutCD(float seconds)
{
    // Without a mixer control for the source the sound cannot be faded, but the caller still
    // relies on it ending, so it is stopped at once.
    if (!mixer || !mixer->IsOpen() || !mixer->HasSource(CMixer::kCD)) {
        StopCD();
        return kUlvraNoError;
    }
    FadeDown({CMixer::kCD}, seconds);
    return kUlvraNoError;
}

long CSoundMgr::FadeOutWave(float seconds)
{
    if (!mixer || !mixer->IsOpen() || !mixer->HasSource(CMixer::kWaveOut)) {
        StopWave();
        return kUlvraNoError;
    }
    FadeDown({CMixer::kWaveOut}, seconds);
    return kUlvraNoError;
}

long CSoundMgr::FadeOutAll(float seconds)
{
    if (!mixer || !mixer->IsOpen()) {
        StopCD();
        StopWave();
        return kUlvraNoError;
    }
    // A joint fade needs both controls. Otherwise each source goes its own way: the one with a
    // control fades, the other just stops.
    if (!mixer->HasSource(CMixer::kCD) || !mixer->HasSource(CMixer::kWaveOut)) {
        FadeOutCD(seconds);
        FadeOutWave(seconds);
        return kUlvraNoError;
    }
    FadeDown({CMixer::kCD, CMixer::kWaveOut}, seconds);
    return kUlvraNoError;
}

long CSoundMgr::RelinkSoundFile(CSoundFxData& sound)
{
    if (sound.category < 0 || sound.category > 4)
        return kUlvraErrNotFound;
    CFileSp current = sound.FileSp();
    // A media-relative sound is first mapped to the open show's media folder; only the file name
    // of the result is used below.
    if (sound.flags & CSoundFxData::kMediaRelative) {
        current = sound.MediaFileSp();
        if (CSavedFile* show = GetSavedFile())
            show->MapToMediaFolder(current, sound.MediaFileSp());
    }
    char name[CFileSp::kPathRoom] = {};
    GetFileName(current, name);
    if (!folderTexts)
        return kUlvraErrOutOfMemory;
    CIxTxHolder hold(folderTexts, 1);
    if (!hold.IsValid())
        return kUlvraErrOutOfMemory;
    const char* folder = folderTexts->Text(sound.category);
    if (!folder)
        return kUlvraErrFileNotFound;
    if (std::strlen(folder) + std::strlen(name) >= 512)
        return kUlvraErrOutOfMemory;
    std::string path = folder;
    // The separator is added only when the folder text lacks one, so "bells/" and "ding.wav" join
    // as "bells/ding.wav".
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += dir_;
    path += name;
    CAppl* appl = CAppl::Appl();
    CFileSp spec;
    // A nonzero result from resolving is a failure. The sound is repointed only after the file is
    // known to exist, so a failed search leaves its old path in place.
    if (!appl || appl->ResolveApplRelative(path.c_str(), spec) || !FileExists(spec))
        return kUlvraErrFileNotFound;
    sound.SetFileSp(spec);
    return kUlvraNoError;
}

long SoundFileNameWithExtension(const CFileSp& file, char* dst)
{
    if (dst)
        GetFileName(file, dst);
    return kUlvraNoError;
}

long CreateSoundMgr()
{
    // A second call keeps the existing manager and its folders.
    if (gSoundMgr)
        return kUlvraNoError;
    CResourceEnv* env = nullptr;
    if (LoadDataResourceEnv(kDataFolder, kDataFile, &env)) {
        delete env;
        return kUlvraErrOutOfMemory;
    }
    gSoundEnv = env;
    auto* texts = new CIxText(env, kFolderList, -1);
    gSoundMgr = new CSoundMgr;
    // From this call on the manager owns the texts and deletes them; on the other path they are
    // deleted here.
    if (texts && texts->IsValid() && gSoundMgr && gSoundMgr->IsValid())
        return gSoundMgr->SetCategoryFolders(texts) ? kUlvraErrOutOfMemory : kUlvraNoError;
    delete texts;
    return kUlvraErrOutOfMemory;
}

long DestroySoundMgr()
{
    // The manager goes first because its destructor deletes the folder texts, which were made from
    // this environment.
    delete gSoundMgr;
    gSoundMgr = nullptr;
    delete gSoundEnv;
    gSoundEnv = nullptr;
    return kUlvraNoError;
}

CSoundMgr* GetSoundMgr() { return gSoundMgr; }

CResourceEnv* SoundMgrResourceEnv() { return gSoundEnv; }
