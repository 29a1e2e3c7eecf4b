// Pebbles made from image links: one "in pebble" showing the link's
// thumbnail for a picture, a movie or a Show Page, a "show pebble" with
// previews of a show file's first three pictures. Both templates come from
// the environment the shared pebble container was set up from (the
// application's when there is none). Every pebble is added with the running
// priority (from 8192 up, one more each), so later ones lie in front, and
// gets the rooms' press procedure and the hover procedure that shows its
// details in the in room's info panel.
#pragma once

#include <elements/CElement.h>

#include <cstdint>

class CFileSp;
class CImElement;
class CImLink;
class CStack;

inline constexpr const char* kInPebbleTemplate = "in pebble";
inline constexpr const char* kShowPebbleTemplate = "show pebble";
// Movies larger than this are refused.
inline constexpr long kMaxMovieWidth = 640;
inline constexpr long kMaxMovieHeight = 480;
inline constexpr float kNewPebbleSize = 0.05f;

// What a pebble is added with: the spool objects' environment.
CExSysCreation PebbleSysCreation();

// The priority the next pebble gets; each call takes one.
long NextPebblePriority();
long PeekPebblePriority();

// The press procedure the room shell gives every pebble (null until set).
void SetPebblePressHandler(CElButtonProc handler);
CElButtonProc PebblePressHandler();

long CreatePebble(CElement*& out, CElement* container, CImLink* link, float sizeFactor, long kind, long scatter);
long MakeInPebbleElement(CImElement*& out, CImLink* link);
long CreateShowPebble(CElement*& out, CElement* container, const CFileSp& show, float sizeFactor, long kind,
                      long scatter);
long MakeShowPebbleElement(CImElement*& out, const CFileSp& show);
// One pebble again from its saved record (the link's record already read).
// The element is in the container only on success.
long RecreatePebble(CElement*& out, CElement* container, CImLink* link, uint32_t kind, CStack& stack);

// The preview cells of a show pebble, in its picture's pixels.
inline constexpr int kShowPreviewCells = 3;
CiRect ShowPreviewCell(int n);

void MarkLinkCount();
unsigned long MarkedLinkCount();
// Pebbles for the links added since MarkLinkCount, selected when asked;
// a cancel keeps the pebbles made.
long CreatePebblesForNewLinks(long select);

// The in room's info panel with its "filename text", "filesize text",
// "filechannels text" and "filemode text"; null to forget it.
void SetPebbleInfoPanel(CElement* panel);
long ShowPebbleDetails(CImLink* link);
long PebbleHoverHandler(CElement* element, const C2iVector& point);
// A selected pebble glows: every pebble's state procedure.
inline constexpr uint32_t kSelectedGlowColour = 0xFFFFC83C;
inline constexpr unsigned long kSelectedGlowRadius = 6;
long PebbleStateLook(CElement* element, long oldState);
// The details are shown once per hover; the room shell clears the flag.
bool PebbleDetailsShown();
void SetPebbleDetailsShown(bool on);
