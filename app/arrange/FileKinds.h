// The kind of a file by its extension: movies, text pages and the two kinds
// of show file. An extension is the part of the name from its last dot; it
// counts only when it is exactly four characters with the dot, compared in
// lower case, so ".AVI" is a movie while ".avi.bak" and ".jpeg" are nothing
// these tests know.
#pragma once

class CFileSp;
class CImLink;

// ext is written in lower case with its dot (".avi").
bool FileSpecHasExtension(const CFileSp& spec, const char* ext);
bool IsShowSequenceFile(const CFileSp& spec);
bool IsStandAloneShowFile(const CFileSp& spec);
bool IsShowPageFile(const CFileSp& spec);
bool IsMovieFile(const CFileSp& spec);
// False for no link.
bool IsShowPageLink(CImLink* link);
bool IsMovieLink(CImLink* link);

// Names compared without regard to case, on lower-cased copies of at most
// 511 characters: the first differing byte (as a signed character) decides,
// -1 or 1; a text that begins the other comes first; equal texts give 0.
long CompareTextNoCase(const char* a, const char* b);
