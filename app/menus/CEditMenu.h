// The film strip's menu: selecting, deleting, copying and pasting slides
// (or only their sound or transition), flipping and rotating pictures, the
// slide timing sub-menu with its delay slider, and the playback keys panel.
// Row k is entry k of "Filmstrip Strings" of popupmenu.dat. The rooms'
// copy and paste keys reach it through CopySelectedSlide and PostPaste.
#pragma once

#include "widgets/CPopUpMenu.h"

#include <foundation/CiRect.h>

class CSeqElement;

class CEditMenu : public CPopUpMenu {
public:
    enum : long { kSelectRow = 0, kCopyRow = 2, kPasteRow = 3, kFlipRow = 5, kRotateRow = 6, kTimingRow = 8,
                  kKeysRow = 10 };
    enum : long { kNothingCopied = 0, kPasteWholeSlide = 1, kPasteSound = 2, kPasteTransition = 3 };
    // The timing sub-menu's rows.
    enum : long { kLoopRow = 0, kClickRow = 2, kNoDelayRow = 3, kTwoSecondsRow = 4, kFiveSecondsRow = 5,
                  kTenSecondsRow = 6, kDelayRow = 8, kSliderRow = 9 };
    static constexpr long kSliderLimit = 60;

    CEditMenu(CResourceEnv* env, CElement* parent, long priority);
    CEditMenu(const CEditMenu&) = delete;
    CEditMenu& operator=(const CEditMenu&) = delete;
    ~CEditMenu() override;

    // Showing brings the rows up to date; showing and hiding both put the
    // slider at the show's delay. While a room dialog is open a show beeps
    // and does nothing.
    void Show(unsigned char show, unsigned char force) override;

    // A sub-menu in the solid look from the lists (hotKeys may be null).
    static long BuildSolidSubMenu(CPopUpMenu** out, CResourceEnv* env, CElement* parent, long priority,
                                  const char* strings, const char* hotKeys, long verticalOffset);

    // The rooms' copy key: the one selected slide becomes the paste source
    // (whole slide); a beep unless exactly one is selected.
    void CopySelectedSlide();
    // The rooms' paste key and the paste row: the paste, after the event.
    void PostPaste();
    // What the queued paste does.
    long Paste();

    CSeqElement* PasteSource() const { return pasteSource; }
    long PasteMode() const { return pasteMode; }
    CPopUpMenu* SelectMenu() const { return subMenus[0]; }
    CPopUpMenu* CopyMenu() const { return subMenus[1]; }
    CPopUpMenu* FlipMenu() const { return subMenus[2]; }
    CPopUpMenu* RotateMenu() const { return subMenus[3]; }
    CPopUpMenu* TimingMenu() const { return subMenus[4]; }

    // ---- the timing sub-menu ----
    CImElement* SliderButton() const { return sliderButton; }
    CImElement* Slider() const { return slider; }
    // Pixels per second.
    float SliderScale() const { return scale; }
    long LastDelayChoice() const { return lastDelayChoice; }
    long LastValueShown() const { return lastValueShown; }
    // The button at the show's delay (at most the limit), the delay row
    // reading the delay's whole seconds.
    void PlaceSliderAtDelay();
    // Follows the pointer while a button is down; from the row's highlight
    // it also ends when the pointer leaves the row.
    void TrackSlider(bool fromButton);

    static long RowAction(CElement* row);
    static long SubMenuAction(CElement* row);
    static long TimingAction(CElement* row);
    static long ApplySliderDelay(CElement* row);
    static long SliderRowHighlight(CElement* row);
    static long SliderRowUnhighlight(CElement* row);
    static long SliderRowButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data);

private:
    long BuildTimingMenu_(CElement* parent, long priority);
    void UpdateRows_();
    void UpdateTimingChecks_();
    void WriteDelayRow_(long seconds);
    // The delay given to the show and every slide, click-to-advance off.
    void SetDelay_(long choice, float seconds);
    // The paste source forgotten when it is no longer a slide of the show.
    void CheckPasteSource_();
    void Select_(long row);
    void Copy_(long row);
    void Orient_(bool flip, long row);

    CPopUpMenu* subMenus[5] = {};
    CElement* sliderRow = nullptr;
    CImElement* slider = nullptr;
    CImElement* sliderButton = nullptr;
    float scale = 1.0f;
    CiRect sliderRect;
    long lastValueShown = 0;
    long lastDelayChoice = -1;
    unsigned char tracking = 0;
    CSeqElement* pasteSource = nullptr;
    long pasteMode = kNothingCopied;
};
