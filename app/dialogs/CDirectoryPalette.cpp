/*
 * Runs a palette from which the user picks a background picture or a template for a text dialog.
 * Setup must come first: it finds the elements, stores the object in their user data and installs
 * static procedures, which get the object back from there and pass the event to a member.
 * Heartbeats record what is pointed at in hoverBits and in the opacity of the shadow cells, and
 * the title, the name line and the press on a cell all read that state. A category's contents are
 * built when it is shown and destroyed when it is hidden. A pick is turned into a file, handed to
 * the dialog, and the palette closes.
 */
#include "dialogs/CDirectoryPalette.h"

#include "dialogs/CTextFxDlg.h"
#include "document/CImLinkMgr.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"
#include "shell/ElementHelpers.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CFileSp.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Room for a name with its closing zero: snprintf cuts longer texts to 511 characters.
constexpr unsigned long kNameRoom = 512;

void Tell(long text)
{
    const char* shown = AppString(text);
    // Before the rooms stand there is no tablet: the error box tells it.
    if (AskTablet(shown ? shown : "", false) == kUlvraErrUnexpectedStatus)
        if (CAppl* appl = CAppl::Appl())
            appl->NotifyError(shown ? shown : "");
}

// A file of the palette: folder and name joined, beside the program.
long Resolve(const char* folder, const char* name, CFileSp& out)
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return kUlvraErrInvalidParameter;
    std::string path = folder;
    // A separator is added only where one is needed: "a" and "b.jpg" are joined with dir_ between
    // them, "a/" and "b.jpg" directly, and an empty folder leaves the name alone.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += dir_;
    path += name;
    return appl->ResolveApplRelative(path.c_str(), out);
}

bool FileThere(const CFileSp& spec)
{
    CFile file(spec);
    return file.Exists() == kUlvraNoError;
}

template <class T> long Find(CElement* parent, const char* path, T*& out) { return FindElementOfType(parent, path, out); }

}  // namespace

CDirectoryPalette::CDirectoryPalette() : valid(1) {}

CDirectoryPalette::~CDirectoryPalette()
{
    valid = 0;
    ready = 0;
    delete backgroundFolders;
    backgroundFolders = nullptr;
    delete templateFolders;
    templateFolders = nullptr;
}

// Gives null for a null element, for user data 0 that is still zero, and for an object whose valid
// flag was cleared. The procedures then do nothing and report no error.
CDirectoryPalette* CDirectoryPalette::Of(const CElement* element)
{
    auto* made = element ? reinterpret_cast<CDirectoryPalette*>(element->UserData(0)) : nullptr;
    return made && made->valid ? made : nullptr;
}

// Copies entry n into out, cut to size, which must be at least 1. On failure out is an empty
// string, so callers can go by the text and ignore the result.
bool CDirectoryPalette::Entry(CIxText* list, long n, char* out, unsigned long size)
{
    out[0] = 0;
    if (!list || n < 0 || n >= list->entries_())
        return false;
    // The text is copied while the holder is still alive, so no pointer into the list leaves this
    // function.
    CIxTxHolder hold(list, 1);
    const char* text = hold.IsValid() ? list->Text(n) : nullptr;
    if (!text)
        return false;
    std::snprintf(out, size, "%s", text);
    return true;
}

// Stops at the first element it can't find and returns that error. The ready flag is set only as
// the last step, after the folder lists have loaded.
long CDirectoryPalette::Setup(CElement* owner, CResourceEnv* env)
{
    if (!owner || !owner->IsValid()) {
        valid = 0;
        return kUlvraErrOutOfMemory;
    }
    CResourceEnv* own = nullptr;
    if (long err = owner->LastSetupResEnv(own))
        return err;
    if (owner->DescendentCount() == 0) {
        valid = 0;
        return kUlvraErrNotFound;
    }
    ownerElement = owner;
    if (long err = FindElementByPath(owner, "palette", &palette))
        return err;
    // One number serves for a category throughout: category2 is categories[2], and for a
    // background also categoryButtons[2], bit 2 of hoverBits and entry 2 of the background
    // folders.
    for (long i = 0; i < kCategories; ++i) {
        const std::string name = "category" + std::to_string(i);
        if (long err = FindElementByPath(palette, name.c_str(), &categories[i]))
            return err;
    }
    for (long i = 0; i < kBackgroundCategories; ++i) {
        const std::string name = "cat" + std::to_string(i);
        if (long err = Find(palette, name.c_str(), categoryButtons[i]))
            return err;
    }
    if (long err = Find(palette, "cellName", cellName))
        return err;
    if (long err = Find(palette, "backButton", backButton))
        return err;
    if (long err = Find(palette, "paletteTitle", paletteTitle))
        return err;
    if (long err = Find(palette, "includeBackground", includeBackground))
        return err;
    if (long err = FindElementByPath(palette, "shadowLayer", &shadowLayer))
        return err;
    // The shadow cells belong to the palette, not to a category, so they and their procedures
    // outlast every switch. Cell i stands for entry i of the shown category's texts.
    for (long i = 0; i < kCells; ++i) {
        const std::string name = "shadow" + std::to_string(i);
        if (long err = Find(shadowLayer, name.c_str(), shadowCells[i]))
            return err;
    }
    // All elements have been found by now, so no procedure is installed on an object with some of
    // them still null. User data 0 holds the object and user data 1 the index, where there is one.
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    for (long i = 0; i < kCells; ++i) {
        shadowCells[i]->SetUserData(0, self);
        shadowCells[i]->SetUserData(1, i);
        shadowCells[i]->SetHeartbeatProc(&CellHeartbeatProc);
    }
    includeBackground->SetUserData(0, self);
    includeBackground->SetButtonProc(&IncludeBackgroundPressProc);
    palette->SetUserData(0, self);
    palette->SetHeartbeatProc(&PaletteHeartbeatProc);
    palette->SetButtonProc(&PalettePressProc);
    for (long i = 0; i < kBackgroundCategories; ++i) {
        categoryButtons[i]->SetUserData(0, self);
        categoryButtons[i]->SetUserData(1, i);
        categoryButtons[i]->SetButtonProc(&CategoryPressProc);
        categoryButtons[i]->SetHeartbeatProc(&CategoryHeartbeatProc);
    }
    backButton->SetUserData(0, self);
    backButton->SetButtonProc(&BackButtonPressProc);

    // Frees the lists of an earlier Setup before new ones are loaded.
    delete backgroundFolders;
    delete templateFolders;
    backgroundFolders = new CIxText(env, "win background folders");
    templateFolders = new CIxText(env, "win template folders");
    // The procedures are already installed when this fails. Category presses then change nothing,
    // because they ask for ready.
    if (!backgroundFolders || !backgroundFolders->IsValid() || !templateFolders || !templateFolders->IsValid())
        return kUlvraErrNotFound;
    ready = 1;
    return kUlvraNoError;
}

// Null counts as empty text, which clears the line. Before Setup has found the element the call
// does nothing.
void CDirectoryPalette::SetName(const char* text)
{
    if (!cellName)
        return;
    cellName->SetTxLocalString(text ? text : "", 0, 1, 0, 1, 0);
    cellName->TxChanged(1, 1, 1);
}

long CDirectoryPalette::ShowCategory(long n)
{
    if (n < 0 || n >= kCategories)
        return kUlvraErrInvalidParameter;
    CElement* container = categories[n];
    long built = kUlvraNoError;
    // An empty container means the category was hidden or not yet shown, so its contents are made
    // now. A failure is kept in built and returned further down, after the buttons have been set;
    // a missing element found before that returns its own error instead.
    if (container->DescendentCount() == 0) {
        built = container->ConstructDescendents(1, 1);
        paletteTitle->SetImage(n, 0, 1, 1, 0);
        if (n == kTemplateCategory)
            backButton->SetImage(1, 0, 1, 1, 0);
        else
            categoryButtons[n]->SetImage(1, 0, 1, 1, 0);
    }
    container->Show(0);
    // Cleared before the search, so that a failed lookup doesn't leave pointers to elements of the
    // previous category.
    selectLayer = nullptr;
    description = nullptr;
    if (long err = Find(container, "selectLayer", selectLayer))
        return err;
    if (long err = Find(container, "description", description))
        return err;
    // The select layer is made anew with its category, so it needs its object and procedure on
    // each show; Setup can't do this once for all.
    selectLayer->SetUserData(0, reinterpret_cast<intptr_t>(this));
    selectLayer->SetButtonProc(&SelectLayerPressProc);
    // Templates swap the category buttons for the background toggle. The select layer takes its
    // image from the toggle, so a choice made earlier still shows when the templates come up
    // again.
    if (n == kTemplateCategory) {
        for (CImElement* button : categoryButtons)
            button->Hide(0);
        includeBackground->Show(0);
        selectLayer->SetImage(includeBackground->ImageIndex() != 0 ? 1 : 0, 0, 1, 1, 1);
    } else {
        for (CImElement* button : categoryButtons)
            button->Show(0);
        includeBackground->Hide(0);
    }
    SetName("");
    backButton->SetImage(0, 0, 1, 1, 0);
    palette->Invalidated(1);
    // After a failed build category keeps its old value; only a complete show changes it.
    if (built)
        return built;
    category = n;
    return kUlvraNoError;
}

long CDirectoryPalette::HideCategory(long n)
{
    if (n < 0 || n >= kCategories)
        return kUlvraErrInvalidParameter;
    CElement* container = categories[n];
    // A container without contents is left alone, so hiding a category twice does no harm.
    if (container->DescendentCount() > 0) {
        container->Hide(0);
        container->DestroyDescendents(0);
        if (n == kTemplateCategory)
            backButton->SetImage(0, 0, 1, 1, 0);
        else
            categoryButtons[n]->SetImage(0, 0, 1, 1, 0);
        // Both pointers lead to elements just destroyed, so they must go too. The category number
        // stays until ShowCategory sets another.
        if (n == category) {
            selectLayer = nullptr;
            description = nullptr;
        }
    }
    return kUlvraNoError;
}

// Unlike a press on a category button, this doesn't skip the current category: asking for it again
// destroys its contents and builds them afresh. The result of hiding is ignored, so an old number
// out of range doesn't stop the new category from showing.
long CDirectoryPalette::SwitchCategory(long n)
{
    if (!ready)
        return kUlvraErrOutOfMemory;
    HideCategory(category);
    return ShowCategory(n);
}

bool CDirectoryPalette::IsShown() const { return palette && palette->Shown(); }

long CDirectoryPalette::Show(CTextFxDlg* dialog, unsigned char show)
{
    if (!palette)
        return kUlvraErrInvalidParameter;
    // Hiding this way leaves the dialog's controls as they are; Close is the call that shows them
    // again.
    if (!show)
        return palette->Hide(0);
    ownerDialog = dialog;
    palette->Show(0);
    if (dialog)
        dialog->HideControls(1);
    return kUlvraNoError;
}

void CDirectoryPalette::Close()
{
    if (palette)
        palette->Hide(0);
    if (ownerDialog)
        ownerDialog->ShowControls(1);
}

// ---- the procedures ---------------------------------------------------------------------------

long CDirectoryPalette::ChooseCell(CElement* layer, CElement** hit)
{
    if (hit)
        *hit = layer;
    auto* texts = dynamic_cast<CTxElement*>(selectLayer);
    CIxText* names = texts ? texts->IxText() : nullptr;
    char name[kNameRoom] = {};
    // The picked cell is the first one not fully opaque, which TrackCellHover has uncovered under
    // the pointer. With cell 4 at opacity 0 and the others at 1, the loop stops at i = 4 and takes
    // entry 4 of the select layer's texts as the file name.
    for (long i = 0; i < kCells; ++i) {
        if (shadowCells[i]->ImOpacity() >= 1.0f)
            continue;
        if (names) {
            CIxTxHolder hold(names, 1);
            if (!hold.IsValid())
                return kUlvraErrOutOfMemory;
            const char* text = names->Text(i);
            std::snprintf(name, sizeof name, "%s", text ? text : "");
        }
        break;
    }
    // No cell uncovered, no texts or an empty entry all end here: the press just closes the
    // palette.
    if (!name[0]) {
        Close();
        return kUlvraNoError;
    }
    CTextFxDlg* dialog = ownerDialog;
    char folder[kNameRoom] = {};
    CFileSp file;
    if (category == kTemplateCategory) {
        // Templates share one folder, entry 0 of their list, while backgrounds have one folder for
        // each category. If the entry can't be read, folder is empty and the name is resolved by
        // itself.
        Entry(templateFolders, 0, folder, sizeof folder);
        if (Resolve(folder, name, file) != kUlvraNoError || !FileThere(file)) {
            // Closing comes first, so the dialog's controls are back before the message is told.
            Close();
            Tell(kMissingTemplateText);
            return kUlvraErrHandled;
        }
        if (!dialog)
            return kUlvraErrInvalidParameter;
        if (long err = dialog->MergeTemplate(file, includeBackground->ImageIndex() != 0 ? 1 : 0))
            return err;
    } else {
        Entry(backgroundFolders, category, folder, sizeof folder);
        if (Resolve(folder, name, file) != kUlvraNoError || !FileThere(file)) {
            Close();
            Tell(kMissingBackgroundText);
            return kUlvraErrHandled;
        }
        CImLink* link = nullptr;
        if (CImLink::Acquire(link, file) != kUlvraNoError || !link)
            return kUlvraErrOutOfMemory;
        CImLinkMgr* links = GetImLinkMgr();
        // Until AddLink succeeds the link belongs to this function, which deletes it on failure.
        // Afterwards it must not be deleted here, even if the dialog refuses the picture.
        if (long err = links ? links->AddLink(link) : kUlvraErrOutOfMemory) {
            delete link;
            return err;
        }
        if (!dialog)
            return kUlvraErrInvalidParameter;
        if (long err = dialog->SetBackgroundPicture(link))
            return err;
    }
    // Reached only when the dialog took the file; an error from it returns earlier and leaves the
    // palette open.
    Close();
    return kUlvraNoError;
}

long CDirectoryPalette::OnCategoryPress(CElement* button, CElement** hit)
{
    if (hit)
        *hit = button;
    const long n = long(button->UserData(1));
    // A press on the current category is ignored, which spares destroying and rebuilding its
    // contents.
    if (n != category && ready) {
        HideCategory(category);
        return ShowCategory(n);
    }
    return kUlvraNoError;
}

long CDirectoryPalette::TrackCategoryHover(CElement* button, const C2iVector& point)
{
    const long n = long(button->UserData(1));
    if (n < 0 || n >= kBackgroundCategories)
        return kUlvraNoError;
    // Each button owns one bit, so button 3 sets or clears 8 and leaves the others alone.
    // ShowHoverTitle reads the result from the palette's own heartbeat.
    const unsigned char bit = static_cast<unsigned char>(1u << n);
    if (button->LocalLocation().InOpenR(point))
        hoverBits = static_cast<unsigned char>(hoverBits | bit);
    else
        hoverBits = static_cast<unsigned char>(hoverBits & ~bit);
    return kUlvraNoError;
}

long CDirectoryPalette::ShowHoverTitle()
{
    long image = -1;
    const char* name = "";
    // Holds the label's text until SetName has used it, since name points into this string.
    std::string keep;
    switch (hoverBits) {
    case 0:
        image = category;
        break;
    case 1:
    case 2:
    case 4:
    case 8:
    case 16: {
        long n = 0;
        // Finds the number of the single set bit: 4 gives n = 2. The cases let only one-bit values
        // in, so the loop ends.
        while (!(hoverBits & (1u << n)))
            ++n;
        image = n;
        if (auto* label = dynamic_cast<CTxElement*>(categoryButtons[n])) {
            keep = label->Text();
            name = keep.c_str();
        }
        break;
    }
    default:
        // Two buttons at once: nothing changes.
        return kUlvraNoError;
    }
    // Without this test every heartbeat would redraw the title and, with no button pointed at,
    // wipe the cell name that TrackCellHover has just written.
    if (paletteTitle->ImageIndex() == image)
        return kUlvraNoError;
    paletteTitle->SetImage(image, 0, 1, 1, 1);
    SetName(name);
    return kUlvraNoError;
}

long CDirectoryPalette::TrackCellHover(CElement* element, const C2iVector& point)
{
    auto* cell = dynamic_cast<CImElement*>(element);
    if (!cell)
        return kUlvraNoError;
    const bool inside = cell->LocalLocation().InOpenR(point);
    // The opacity doubles as the memory of the last heartbeat: 0 is pointed at, 1 is not. Name and
    // look therefore change only on entering or leaving a cell, and ChooseCell reads the same
    // value to find the pick.
    if (inside && cell->ImOpacity() != 0.0f) {
        cell->SetImOpacity(0.0f, 1);
        char text[kNameRoom] = {};
        Entry(description ? description->IxText() : nullptr, long(cell->UserData(1)), text, sizeof text);
        SetName(text);
    } else if (!inside && cell->ImOpacity() != 1.0f) {
        cell->SetImOpacity(1.0f, 1);
        SetName("");
    }
    return kUlvraNoError;
}

long CDirectoryPalette::OnIncludeBackgroundPress(CElement* toggle, CElement** hit)
{
    if (hit)
        *hit = toggle;
    // The toggle's image index is the setting itself: 1 becomes 0, anything else becomes 1. The
    // select layer follows it if a category is built, and ChooseCell reads it when it merges a
    // template.
    const long now = includeBackground->ImageIndex() == 1 ? 0 : 1;
    includeBackground->SetImage(now, 0, 1, 1, 1);
    if (selectLayer)
        selectLayer->SetImage(now, 0, 1, 1, 1);
    return kUlvraNoError;
}

long CDirectoryPalette::OnBackButtonPress(CElement* button, CElement** hit)
{
    if (hit)
        *hit = button;
    // The palette closes only if TrackButtonPress returns true; otherwise the button and the
    // palette stay as they are.
    if (!TrackButtonPress(backButton))
        return kUlvraNoError;
    backButton->SetImage(0, 0, 1, 1, 1);
    Close();
    return kUlvraNoError;
}

long CDirectoryPalette::SelectLayerPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->ChooseCell(element, hit) : kUlvraNoError;
}

long CDirectoryPalette::CategoryPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->OnCategoryPress(element, hit) : kUlvraNoError;
}

long CDirectoryPalette::CategoryHeartbeatProc(CElement* element, const C2iVector& point)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->TrackCategoryHover(element, point) : kUlvraNoError;
}

long CDirectoryPalette::CellHeartbeatProc(CElement* element, const C2iVector& point)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->TrackCellHover(element, point) : kUlvraNoError;
}

// The point isn't needed: the title goes by the bits that the category buttons' heartbeats have
// gathered.
long CDirectoryPalette::PaletteHeartbeatProc(CElement* element, const C2iVector&)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->ShowHoverTitle() : kUlvraNoError;
}

long CDirectoryPalette::PalettePressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // Nothing below the palette is reached while it shows.
    if (hit)
        *hit = element;
    return kUlvraNoError;
}

long CDirectoryPalette::IncludeBackgroundPressProc(CElement* element, CElement** hit, const C2iVector&,
                                                   CPlatformData*)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->OnIncludeBackgroundPress(element, hit) : kUlvraNoError;
}

long CDirectoryPalette::BackButtonPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CDirectoryPalette* self = Of(element);
    return self ? self->OnBackButtonPress(element, hit) : kUlvraNoError;
}
