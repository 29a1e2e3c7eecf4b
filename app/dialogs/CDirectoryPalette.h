// The directory palette of the text fx dialog: ready-made background
// pictures (five categories) and page templates (one) that the program
// installs in folders of its own, offered as pages of up to 20 cells. A
// category's cells, its file names and its descriptions come from the
// dialog's resources and are built when the category is shown; the folders
// come from the lists "win background folders" and "win template folders".
// Pressing a cell gives the page that background (or merges that template)
// and closes the palette.
//
// The category's "selectLayer" (a text element: its picture is the grid of
// thumbnails, its texts the cells' file names) takes the presses; its
// "description" holds the cells' descriptions. Over each cell lies a shadow
// of "shadowLayer", opaque while the pointer is elsewhere: the cell under
// the pointer is the one whose shadow is transparent.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CIxText;
class CImElement;
class CPlatformData;
class CResourceEnv;
class CTextFxDlg;
class CTxElement;

class CDirectoryPalette : public CBaseObject {
public:
    static constexpr long kCategories = 6;
    static constexpr long kBackgroundCategories = 5;
    static constexpr long kTemplateCategory = 5;
    static constexpr long kCells = 20;
    // Application texts: a template file, a background picture not found.
    static constexpr long kMissingTemplateText = 76;
    static constexpr long kMissingBackgroundText = 77;

    CDirectoryPalette();
    CDirectoryPalette(const CDirectoryPalette&) = delete;
    CDirectoryPalette& operator=(const CDirectoryPalette&) = delete;
    ~CDirectoryPalette() override;

    // Finds the palette's elements under the owner, installs their
    // procedures and reads the folder lists from env: 0; 9 for no valid
    // owner, 6 for an owner without elements or a list that cannot be read,
    // 14 for a missing element.
    long Setup(CElement* owner, CResourceEnv* env);
    // Hides the shown category and shows category n; 9 when not ready.
    long SwitchCategory(long n);
    // show: remembers the dialog, shows the palette and hides the dialog's
    // controls; else hides the palette.
    long Show(CTextFxDlg* dialog, unsigned char show);
    long ShowCategory(long n);
    long HideCategory(long n);
    bool IsShown() const;

    // What the procedures do.
    long ChooseCell(CElement* layer, CElement** hit);
    long OnCategoryPress(CElement* button, CElement** hit);
    long TrackCategoryHover(CElement* button, const C2iVector& point);
    long TrackCellHover(CElement* cell, const C2iVector& point);
    long ShowHoverTitle();
    long OnIncludeBackgroundPress(CElement* toggle, CElement** hit);
    long OnBackButtonPress(CElement* button, CElement** hit);

    static long SelectLayerPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long CategoryPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long CategoryHeartbeatProc(CElement* element, const C2iVector& point);
    static long CellHeartbeatProc(CElement* element, const C2iVector& point);
    static long PaletteHeartbeatProc(CElement* element, const C2iVector& point);
    static long PalettePressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long IncludeBackgroundPressProc(CElement* element, CElement** hit, const C2iVector& point,
                                           CPlatformData* data);
    static long BackButtonPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

    CElement* ownerElement = nullptr;
    CElement* palette = nullptr;
    CElement* categories[kCategories] = {};
    CImElement* selectLayer = nullptr;
    CTxElement* description = nullptr;
    CElement* shadowLayer = nullptr;
    CImElement* shadowCells[kCells] = {};
    unsigned char valid = 0;
    unsigned char ready = 0;
    long category = 0;
    CImElement* categoryButtons[kBackgroundCategories] = {};
    CImElement* backButton = nullptr;
    CTxElement* cellName = nullptr;
    CImElement* paletteTitle = nullptr;
    CTextFxDlg* ownerDialog = nullptr;
    CIxText* backgroundFolders = nullptr;
    CIxText* templateFolders = nullptr;
    // Bit n while the pointer is over category button n.
    unsigned char hoverBits = 0;
    CImElement* includeBackground = nullptr;

private:
    static CDirectoryPalette* Of(const CElement* element);
    // The palette closed and the dialog's controls back.
    void Close();
    // Entry n of a list, or the empty text.
    static bool Entry(CIxText* list, long n, char* out, unsigned long size);
    void SetName(const char* text);
};
