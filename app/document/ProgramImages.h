// The images the program makes for its own drawing (glyphs, backgrounds,
// pictures read back from a Show Page): spooled on the application's spool
// environment with the storage parameters every program image has, so that
// they can leave memory while nobody holds them.
#pragma once

#include <imaging/CImage.h>

// The priority of program images among the spooled objects.
inline constexpr long kProgramImagePriority = 0x3FFFFFFF;

// The parameters of a program image.
CImParms ProgramImageParms();
// The spool environment program images live in; null without an
// application object or before its environments are made.
CSpoolSys* ProgramImageSystem();

// A new valid image of that size, or null (no environment, no memory, or a
// side of 0).
CImage* NewProgramImage(unsigned long width, unsigned long height);
