// The program's one sound service: the sound category folders (the text
// list "win sound folders" of keloos/data/soundmgr.dat), the listings of a
// category's wave files and of the CD's tracks for the sound dialog, a
// slide's sound played as a wave file or a CD track, fades of the CD and
// wave sound through the mixer in 100 ms steps, and a moved sound file found
// again in its category folder. It owns the CD controller and the mixer.
#pragma once

#include "playback/CMixer.h"

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>
#include <foundation/CSpoolTable.h>

#include <initializer_list>

class CCDController;
class CIxText;
class CResourceEnv;
class CSoundFxData;
class CTabCell;

class CSoundMgr : public CBaseObject {
public:
    static constexpr unsigned kCategoryFolders = 7;
    static constexpr unsigned long kFadeStepMs = 100;

    CSoundMgr();
    CSoundMgr(const CSoundMgr&) = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;
    // Fades the CD (when this run started it) and the wave sound out over
    // 2 s when the CD and the mixer are there.
    ~CSoundMgr() override;

    bool IsValid() const { return valid != 0; }

    // Takes the list (one held before is deleted) and appends its first
    // seven entries, resolved beside the program, to the category folders.
    long SetCategoryFolders(CIxText* texts);
    // Replaces folder n, or appends it when n is not below the count.
    long SetCategoryFolder(unsigned n, const CFileSp& folder);
    unsigned CategoryFolderCount() const { return unsigned(folders.Count()); }
    const CFileSp& CategoryFolder(unsigned n) const { return folders[n]; }

    void ClearSoundList();
    // The wave files of a category folder, in name order, as found files and
    // name cells (value = index). 9 for a folder index out of range (lists
    // unchanged); a failing search clears the valid flag and is returned.
    long ListCategorySounds(unsigned folder);
    // One cell per track of the disc, named by application text 82.
    long ListCDTracks();
    unsigned FoundSoundCount() const;
    long FoundSoundFileSp(unsigned n, CFileSp& out) const;
    unsigned long SoundNameCount() const;
    // The name cells themselves, for a list that shows them.
    CSpoolDynTable<CTabCell*>* SoundNames() const { return names; }
    // The n-th name cell, null out of range or when the table cannot be held.
    CTabCell* SoundName(unsigned long n) const;
    // The first cell named as the file without folder and extension
    // (case-sensitive), -1 when none, 9 when the table cannot be held.
    unsigned IndexOfSoundName(const CFileSp& file) const;

    long PlaySoundFx(CSoundFxData& sound, bool fadeFirst);
    long FadeOutCD(float seconds);
    long FadeOutWave(float seconds);
    long FadeOutAll(float seconds);
    // A sound of category 0..4 found again in its category folder: 0 with
    // the sound repointed, -43 when it is not there, 6 for another category.
    long RelinkSoundFile(CSoundFxData& sound);

    // The 100 ms steps of a fade: seconds x 1000 x 0.01 with the
    // single-precision constants, evaluated in double and truncated
    // (2.0 s gives 19, 1.0 s gives 9, 0.05 s none).
    static long FadeSteps(float seconds);

    CCDController* CDController() const { return cd; }
    CMixer* Mixer() const { return mixer; }

    bool wavePlaysOn() const { return wavePlayOn != 0; }
    bool cdLoop() const { return cdLoopFlag != 0; }
    void SetCDLoop(bool on) { cdLoopFlag = on ? 1 : 0; }
    long LoopTrack() const { return loopTrack; }

protected:
    // One level of a fade, given to the mixer.
    virtual void SetFadeLevel(CMixer::ESource source, float left, float right);

private:
    void StopCD();
    static void StopWave();
    // Sleeps, rather than spins, until a step's 100 ms have passed.
    static void WaitForStep(const class CTimer& step);
    // Fades the sources (CD first, at most two) down together in the fade's
    // steps, stops them and puts their levels back.
    void FadeDown(std::initializer_list<CMixer::ESource> sources, float seconds);

    unsigned char valid = 0;
    unsigned char wavePlayOn = 0;
    unsigned char cdLoopFlag = 0;
    long loopTrack = 0;
    CCDController* cd = nullptr;
    CMixer* mixer = nullptr;
    CSpoolDynTable<FSSpec>* found = nullptr;
    CDynTable<CFileSp> folders;
    CSpoolDynTable<CTabCell*>* names = nullptr;
    CIxText* folderTexts = nullptr;
};

// Opens keloos/data/soundmgr.dat and makes the global manager with its
// category folders: 0, or 9 (no data file, no folder list, no memory).
long CreateSoundMgr();
// Deletes the manager, then the data file's environment; 0.
long DestroySoundMgr();
// The global manager, null when there is none.
CSoundMgr* GetSoundMgr();
// The data file's environment while the manager lives.
CResourceEnv* SoundMgrResourceEnv();

// The file name and its extension ("bell.wav") of the spec's path; 0.
long SoundFileNameWithExtension(const CFileSp& file, char* dst);
