// The sound dialog of the edit room: nine category buttons, the list of the
// chosen category's sounds (wave files of a sound folder or of the show's
// media folder, or the tracks of the audio CD), three options (loop, play
// on, fade the sound before), a speaker that turns the preview sounds on and
// off (with Ctrl it opens the mixer panel), a dice and "done". Every change
// is written at once into the edited slides (those in state 2 and the slide
// at the current index), with an undo of the last change.
//
// Looks: a category button shows image 1 when chosen, an option button
// image 1 when on; the speaker is opaque while previews are on.
#pragma once

#include "document/CSoundFxData.h"

#include <foundation/CBaseObject.h>
#include <foundation/CSpoolTable.h>
#include <foundation/CVector.h>

#include <vector>

class CCoElement;
class CElement;
class CFiveFavs;
class CImElement;
class CMixerDialog;
class CPlatformData;
class CReceiverData;
class CSeqElement;
class CSoundMgr;
class CTabScrollMenu;
class CUndoData;

// The setting a slide had before the dialog's last change.
class CUndoSoundData : public CBaseObject {
public:
    CUndoSoundData(const CSoundFxData& setting, CSeqElement* slide) : setting(setting), slide(slide) {}
    CUndoSoundData(const CUndoSoundData&) = delete;
    CUndoSoundData& operator=(const CUndoSoundData&) = delete;
    ~CUndoSoundData() override = default;

    CSoundFxData setting;
    CSeqElement* slide = nullptr;
};

class CSoundFxDlg : public CBaseObject {
public:
    static constexpr long kCategoryCount = 9;
    static constexpr long kOptionCount = 3;
    static constexpr long kUndoType = 11;
    static constexpr long kRowHeight = 21;
    static constexpr long kVisibleRows = 8;
    // What the last row press previewed.
    enum : long { kPreviewNone = 0, kPreviewWave = 1, kPreviewCD = 2 };

    CSoundFxDlg();
    CSoundFxDlg(const CSoundFxDlg&) = delete;
    CSoundFxDlg& operator=(const CSoundFxDlg&) = delete;
    ~CSoundFxDlg() override;

    virtual void ClearFavouriteHighlight();
    // The controls into favourite n, with its dot highlighted: 0, 16 for an
    // n outside 0..4.
    virtual long StoreFavourite(long n);
    // The favourites panel's press procedure while the dialog is open.
    virtual long OnFavouriteDot(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

    // Finds the dialog's elements under the edit room and installs their
    // procedures: 0, 6 without an element system, 14 for a missing element
    // (or the lookup's error).
    long Setup(CFiveFavs* panel);
    long Open();
    long Close();

    // 9 for n above 8; else the list of category n (rebuilt only when the
    // category changes or there is none): 0 or 9.
    long SelectCategory(long n);
    long BuildSoundList();
    // The controls into s; its three levels stay.
    long BuildSetting(CSoundFxData& s);
    long ShowSetting(const CSoundFxData& s);
    // The controls written into the edited slides, with undo.
    long ApplySetting();
    long LoadFromCurrentSlide();
    // With the speaker on and the dialog shown, the controls play.
    void PreviewControls();
    // The sound the last row press started fades out over 1 s.
    void FadeOutPreview();

    // ---- what the controls do ------------------------------------------------
    long OnCategoryPress(long n, bool label);
    long OnOptionPress(long n);
    // Only a press inside the label's rectangle counts: 1 when it did.
    long OnOptionLabelPress(long n, const C2iVector& point);
    long OnRowPress(CImElement* row);
    long OnSpeakerPress(const C2iVector& point);
    long OnDice();
    long OnDiceHover(const C2iVector& point);
    long OnDone();
    long OnScrollButtonPress(const C2iVector& point);
    // Every key is taken.
    long HandleKey(CReceiverData* key);

    // ---- undo --------------------------------------------------------------------
    // The edited slides' present settings into the undo table.
    long RecordUndo();
    // The dialog's records dropped, the application's record made this
    // dialog's, then RecordUndo.
    void StartUndoableChange();
    long DeleteUndoRecords();
    // The application's one undo record, null without the application.
    static CUndoData* AppUndoRecord();

    // The edited slides: state 2, or at the current index.
    static std::vector<CSeqElement*> EditedSlides();

    // ---- fields ----------------------------------------------------------------
    unsigned char valid = 0;
    unsigned char changed = 0;
    long previewKind = kPreviewNone;
    CFiveFavs* favPanel = nullptr;
    CElement* dialog = nullptr;
    CCoElement* listWindow = nullptr;
    CElement* okButton = nullptr;
    CElement* cancelButton = nullptr;
    CImElement* dice = nullptr;
    CElement* scrollBar = nullptr;
    CElement* scrollButton = nullptr;
    CImElement* done = nullptr;
    CTabScrollMenu* list = nullptr;
    CMixerDialog* mixer = nullptr;
    CSoundMgr* soundMgr = nullptr;
    long category = CSoundFxData::kNoSound;
    CImElement* categoryButtons[kCategoryCount] = {};
    CImElement* categoryLabels[kCategoryCount] = {};
    CImElement* optionButtons[kOptionCount] = {};
    CImElement* optionLabels[kOptionCount] = {};
    CImElement* speaker = nullptr;
    unsigned char speakerOn = 0;
    CSpoolDynTable<CUndoSoundData*>* undoTable = nullptr;
    CSoundFxData currentSetting;

    // The dialog the element procedures reach.
    static CSoundFxDlg* s_soundFxDlg;

private:
    void DeleteList();
    // The sound manager's name list for category n.
    void ListCategory(long n);
    // What Enter and Escape share: the panels closed, the dialog hidden.
    void HideDialog();
};

// The element procedures of the dialog.
long SoundDoneProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundCategoryButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundCategoryLabelProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundOptionButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundOptionLabelProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SpeakerProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundDiceProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundDiceHoverProc(CElement* element, const C2iVector& point);
long SoundRowProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundScrollButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundDialogPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundDialogKeyProc(CElement* element, CElement** hit, CReceiverData* key);
long SoundFavouriteDotProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

// The undo record's procedures: they serve undo and redo in turn.
long UndoSound(CUndoData* record);
long RedoSound(CUndoData* record);
long FreeSoundUndo(CUndoData* record);
void UndoSoundProc(CUndoData* record);
void RedoSoundProc(CUndoData* record);
void FreeSoundUndoProc(CUndoData* record);
