// Labels cut to a width: a text is shortened by whole characters,
// preferably at a word boundary, until it fits in a text element's style.
// Characters are counted by the language's rules, so that double-byte
// (Japanese) text is never cut inside a character. Texts longer than 511
// bytes are taken up to their 511th byte (their last whole character).
#pragma once

class CTxElement;

// The room every buffer of these functions needs: 511 bytes and the terminator.
inline constexpr long kLabelBufferSize = 512;

long CharCount(const char* text);
// The first n characters of src (all of it when shorter), terminated.
void CopyChars(char* dst, const char* src, long n);
// At most n characters of src, cut before the last blank when the cut
// falls inside a word (a word longer than n is cut hard). Clears n + 1
// bytes of dst first.
void CopyTruncatedAtWord(char* dst, const char* src, long n);
// The width of a text in the element's style, its horizontal text origin
// included.
long MeasuredTextWidth(const CTxElement* element, const char* text);
// dst (kLabelBufferSize bytes): the longest shortening of text that fits
// width, cut at word boundaries; the number of characters it settled on.
long FitTextToWidth(const CTxElement* element, char* dst, const char* text, long width);
// The same, cut after any character.
long FitTextToWidthByChar(const CTxElement* element, char* dst, const char* text, long width);
