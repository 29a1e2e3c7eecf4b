// The show's file commands, New, Open, Save and Save As, and the prompt to
// save a changed show, as the menus, the rooms, start-up, drag and drop and
// shut-down call them. They work on the global show and its open show file.
// A command that fails leaves the show as it was, under the file it had.
#pragma once

class CFileSp;
class CNanoFilmstrip;

// The dialog filter texts and the kinds' extensions.
inline constexpr const char* kShowSequenceFilter = "Show Sequence (*.SHW)";
inline constexpr const char* kStandAloneFilter = "Stand-Alone Show(*.SAS)";
inline constexpr const char* kOpenShowFilter = "Show Sequence (*.SHW *.SAS)";
inline constexpr const char* kShowSequenceExt = ".shw";
inline constexpr const char* kStandAloneExt = ".sas";

// 0 to go on, 24 to stop (cancelled, or the save it asked for failed); 9
// without the program's texts. Asks only for a changed show that holds a
// picture.
long AskSaveChanges();
// The show emptied, after the save prompt (its answer when not 0); with
// makeUntitled it belongs to no file afterwards. 9 without a show.
long NewShow(bool makeUntitled);
// Opens the show file (the open dialog asks for one when spec is null). 0;
// 24 cancelled; -43 a missing file; 9 or 2 an unreadable or damaged file,
// or the reader's own code. On failure the show is the one open before,
// whole, under its own file. Only the global show is opened: strip is
// accepted for the callers that name it.
long OpenShow(const CFileSp* spec, CNanoFilmstrip* strip);
// Save, or Save As with saveAs (an untitled show is always saved as). 0;
// 24 cancelled; the writer's error, told to the user (text 15 unless the
// failing step told its own), with the show still modified under the file
// it had and no file left that the save made.
long SaveShow(bool saveAs);
// The open show file's name, else text 145, in a static buffer that the
// next call overwrites.
const char* CurrentShowName();
// The big strip (when there is one) and the small one redrawn.
void RedrawFilmstrips();
