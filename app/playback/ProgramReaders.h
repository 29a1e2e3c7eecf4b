// The program's own picture readers, which the image library asks for Show
// Page files ('Kshp', ".shp") and movies ('AVI ', ".AVI") like for any
// picture format: a Show Page drawn at 640 x 480, a movie as its first
// frame.
#pragma once

class CFileSp;
class CImFile;

inline constexpr long kShowPageType = 0x4B736870;   // 'Kshp'
inline constexpr long kShowPageExtension = 0x2E736870;  // '.shp'
inline constexpr long kMovieType = 0x41564920;      // 'AVI '
inline constexpr long kMovieExtension = 0x2E415649;  // '.AVI'

// The registry's factories: a new reader on the file, or null without
// memory. The mode is not read.
CImFile* CreateShowPageReader(const CFileSp& file, long rowsPerRead, long mode);
CImFile* CreateShowMovieGrabber(const CFileSp& file, long rowsPerRead, long mode);
// Both with the image library, each once per process (the library keeps
// its registry for the whole process: a reader registered once is there for
// every later manager).
void RegisterProgramReaders();
