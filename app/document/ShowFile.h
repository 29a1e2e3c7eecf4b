// Show files: a Show Sequence (.shw, 'Kshw') or a Stand-Alone Show (.sas,
// 'Ksas'), which also has its pictures, movies and sounds copied into the
// show's media folder. The file is a 4-byte checksum followed by the image
// of a byte stack; the writer pushes, the reader pops from the end, so the
// reader meets the records in the reverse of their order in the file:
//
//   offset  size  content
//   0       4     checksum of the rest, little-endian
//   4       ...   the slide records of slides n-1 .. 0
//   +0      4     n, big-endian
//   +4      4     stand-alone kind (0 or 1), big-endian
//   +8      4     delay in seconds, big-endian float
//   +12     4     click to advance, big-endian
//   +16     4     loop, big-endian
//   +20     4     next page number, little-endian
//   +24     12    zero
//   +36     64    "version 0.24" and NULs
//
// A slide record: its 328-byte big-endian block (transition name area of
// 256 bytes, speed, duration, the orientation's four entries, 48 zero
// bytes), the picture link's 608-byte record when stored and a presence
// word, the media copy's the same way, the 1064-byte sound record when the
// slide has sound and its presence word. Presence words are little-endian
// 1 or 0. An empty show is 104 bytes.
//
// The words called native are those of the processor the format was made
// on: they are written and read as little-endian here, so that a file is
// the same on every machine.
#pragma once

#include "document/CFilmstrip.h"

#include <cstdint>

class CFileSp;
class CImLink;
class CMemBlock;
class CStack;

inline constexpr const char* kShowVersion = "version 0.24";
inline constexpr unsigned long kShowTrailerSize = 64;
// The checksum and everything but the slide records.
inline constexpr unsigned long kShowFileLeast = 104;
inline constexpr long kMaxShowSlides = 100000;

// The checksum of a file image, as the little-endian word at its start:
// every whole word after the first, read little-endian, XORed with itself
// byte-swapped, all XORed together. A tail of 1 to 3 bytes does not count.
uint32_t ShowChecksum(const CMemBlock& file);
// 0 for an image at least 104 bytes long whose checksum matches, else 2.
long CheckShowFile(const CMemBlock& file);
// The stack's whole content popped into a new file image behind its
// checksum; 9 without memory.
long MakeShowFileImage(CStack& stack, CMemBlock& file);

// Pops and checks the trailer and the settings: 9 for a stack that is not
// valid; 2 for another version (the user is told, text 5, when tell is
// set) or a header that is not whole or not a number where a delay is.
long ReadShowHeader(CStack& stack, unsigned long& loop, unsigned long& click, float& delay, unsigned long& standAlone,
                    unsigned long& pageNumber, bool tell = true);
// Pops n and n slide records into the sequence at index (-1: at the start,
// media copies kept as they are; else there, media copies turned into
// plain links of showSpec's media folder). A count over 100000, below 0 or
// more than the stack can hold tells the user (text 16) and gives 2 with
// nothing read; a slide that fails is taken out again and its error
// returned, the slides before it stay.
long ReadShowSlides(CStack& stack, CSequence& sequence, long index, const CFileSp* showSpec);
// Copies of the links in use of slides 0, 1 and 2 of a show file (counted
// round the show's slides), for a show's picture; a blank slide gives null.
// Null outputs are made; the caller owns all three. No messages: 2 for a
// file that is not a good show or holds no slide, 9, -43.
long ReadShowPreviewLinks(const CFileSp& spec, CImLink*& first, CImLink*& second, CImLink*& third);

// The parts of the records.
long PushNativeWord(CStack& stack, uint32_t value);
// A presence word, 0 or 1; when 1 the record of recordSize bytes must be
// on the stack too. 2 otherwise, with the stack as it was.
long PopPresence(CStack& stack, bool& present, unsigned long recordSize);
// The user told through the ask tablet with text n of the program's texts.
void TellShowFileText(long n);
// How many messages the show's files have told so far (the texts above, a
// missing file to copy), so that a command that fails says nothing twice.
unsigned long ShowFileMessagesTold();
void CountShowFileMessage();
