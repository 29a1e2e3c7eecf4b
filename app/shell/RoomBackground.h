// The background behind the rooms: a small grey gradient from the
// resources stretched smoothly over the whole canvas, multiplied by a
// texture tile (the background element's own picture) and roughened by a
// fine random grain so that no banding shows on large screens.
#pragma once

#include <cstdint>

class CElement;
class CImage;

// The gradient is stretched to the canvas width plus this margin, shifted
// left by half of it, so that neither of its edges reaches the screen's.
inline long gBackgroundMargin = 50;

// Seeds the grain generator (runs once before the program starts).
void SeedBackgroundGrain();
// One grain word of the generator.
uint32_t DrawBackgroundGrain();
// The render procedure of the background element: paints the image's
// active area in the first phase only, after loading the gradient (image
// 1009 of the element's environment) on first use. 0, or the load's error
// (nothing painted; the next call tries again).
long RenderRoomBackground(CElement* element, long phase, CImage* image);
// Forgets the gradient (the room system goes down).
void FreeRoomBackground();
