// What the program's base asks of the parts above it: the rooms' build and
// end, the image-link table's start and end, the files dropped on the
// window, the show's save question at quit, the UI transitions switch, the
// player's baton and the pre-render thread's prompts, the text editor's
// canvas and the room on screen. The program's start fills the table
// (FillProgramServices in rooms/) before the application runs; a procedure
// not installed does nothing (answers 0, false or no).
#pragma once

class CFileSp;
class CResourceEnv;

// The user value of the files named on the command line, which start-up
// hands to drag and drop.
inline constexpr unsigned long kCommandLineDrop = 0x53544159;  // 'STAY'

struct CProgramServices {
    // The room system once the main canvas stands: 0 or the first error.
    long (*buildRoomSystem)() = nullptr;
    void (*takeDownRoomSystem)() = nullptr;
    // The image-link manager and its table: 0 or the error.
    long (*startImageLinks)() = nullptr;
    long (*endImageLinks)() = nullptr;
    // Drag and drop's procedure for each file dropped or named on the
    // command line (non-zero skips the rest), and the forgetting of a
    // group of dropped files left open.
    long (*droppedFile)(const CFileSp* spec, unsigned char isFolder, long index, unsigned long userValue) = nullptr;
    void (*resetDroppedGroup)() = nullptr;
    // At quit: a changed show saved or kept; kUlvraErrCancelled when the
    // program should keep running.
    long (*askSaveChanges)() = nullptr;
    // Before the window's close or a stop signal ends the run: the open
    // edit dialog closed as its cancel closes it; false when one stays open.
    bool (*closeEditDialog)() = nullptr;
    void (*setUITransitionsOn)(bool on) = nullptr;
    // A message pump's yield of the player's baton during a playback.
    void (*yieldPlayerBaton)() = nullptr;
    // On the pre-render thread: the text kept for the UI thread, true;
    // elsewhere false (the caller shows it itself).
    bool (*deferPromptOfPreRender)(const char* text) = nullptr;
    // The text editor's canvas from the environment, and its end.
    long (*makeTextEditorCanvas)(CResourceEnv* env) = nullptr;
    void (*deleteTextEditorCanvas)() = nullptr;
    // The room the map room shows (CurrentRoom.h's numbers); false
    // without a map room.
    bool (*mapRoomShows)(long& index) = nullptr;
};
CProgramServices& ProgramServices();
