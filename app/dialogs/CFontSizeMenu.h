// The value menu of the text fx dialog: preset values of a numbered text
// list, one row per entry, then a label row with the current percentage and
// a slider. Resting on a value or dragging the slider shows on the dialog's
// page where the selected texts would end up; choosing applies the value.
//
// The slider runs logarithmically (its centre 100 %, its ends about 25 %
// and 399 %) or linearly up to a maximum value.
//
//   CFontSizeMenu menu(CFontSizeMenu::kFontSize, env, floater, "Font Size Strings", dialog, 4096, 1, 150);
//   menu.SetPercent(100); menu.HighlightSize(24);
//   menu.PlaceAt(x, y, 1, 0); menu.Show(1, 0);
#pragma once

#include "widgets/CPopUpMenu.h"

#include <foundation/CDynTable.h>
#include <foundation/CiRect.h>

#include <string>

class CElement;
class CImElement;
class CResourceEnv;
class CTextFxDlg;

class CFontSizeMenu : public CPopUpMenu {
public:
    enum EKind : long { kFontSize = 0, kLetterSpacing = 1, kLineSpacing = 2, kShadow = 3 };
    static constexpr long kSliderPriority = 0x3FFFFFFF;
    // ln 16: the travel spans a factor of 16, a quarter to four times.
    static constexpr float kLogSpan = 2.77f;

    CFontSizeMenu(long kind, CResourceEnv* env, CElement* parent, const char* listName, CTextFxDlg* owner,
                  long priority, unsigned char logarithmic, long maximum);
    CFontSizeMenu(const CFontSizeMenu&) = delete;
    CFontSizeMenu& operator=(const CFontSizeMenu&) = delete;
    ~CFontSizeMenu() override;

    // Closing the menu this way ends the owner's live preview.
    bool TrackPointer(const C2iVector& point) override;

    // The button at the percentage, the label row showing it.
    void SetPercent(long value);
    // Rows whose value equals it or differs by 1 are drawn as current.
    void HighlightSize(long value);

    long Kind() const { return kind; }
    CTextFxDlg* Owner() const { return owner; }
    CElement* SliderRow() const { return sliderRow; }
    long LabelRowIndex() const { return labelRow; }
    CImElement* Slider() const { return slider; }
    CImElement* SliderButton() const { return button; }
    long HighlightedValue() const { return highlighted; }
    const std::string& LabelText() const { return labelText; }
    // Pixels the button's left edge can move.
    long Travel() const;
    long ButtonX() const;
    // The slider's value at a button position: a percentage on the
    // logarithmic scale, the value on the linear one.
    float ValueAt(long x) const;
    // One pass of the slider tracking with the pointer at a desktop point:
    // the button follows it; a new position is shown and previewed.
    void SliderPass(const C2iVector& desktopPoint);
    // The slider follows the pointer while a button is down.
    void TrackSlider();

    // The row procedures.
    static long ValueRowHighlight(CElement* row);
    static long ValueRowUnhighlight(CElement* row);
    static long ApplyValue(CElement* row);
    static long SliderHighlight(CElement* row);
    static long SliderUnhighlight(CElement* row);
    static long ApplySlider(CElement* row);
    static long SliderButtonProc(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data);

private:
    static CFontSizeMenu* OfRow(const CElement* row);
    bool NearHighlight(long value) const { return value >= highlighted - 1 && value <= highlighted + 1; }
    bool IsValueRow(const CElement* row) const;
    void ShowLabel_(const char* text, CTxElement* style);
    // The owner previews a value (kind by kind) and the page is redrawn.
    void PreviewValue_(long value);
    void PreviewFactor_(float factor);
    void ShowPreview_();

    long kind;
    CTextFxDlg* owner;
    CElement* sliderRow = nullptr;
    long labelRow = -1;
    CImElement* slider = nullptr;
    CImElement* button = nullptr;
    long highlighted = 32;
    unsigned char logarithmic;
    long maximum;
    long lastShown = 0;
    float linearScale = 1.0f;
    float logFactor = 0.0f;
    float centre = 0.0f;
    CiRect sliderRect;
    std::string labelText;
    CDynTable<CiRect> outlines;
};
