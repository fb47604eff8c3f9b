#pragma once
// What a playing movie draws over the picture: the recorded pads with their
// pressed buttons ("PadDisplay") and the movie time ("TimeDisplay"), in
// palette indices straight into the ScreenBuffer.

#include <cstdint>

// The pads whose bit (0-3) is set in padMask are shown from the left, each
// with the buttons pressed in its byte of pads (pad n in bits 8n-8n+7). The
// time is the frame count at 60 frames per second whatever the system. The
// base row is 222 with allLine, else 218.
void DrawMovieOverlay(uint8_t* screen, uint32_t padMask, uint32_t pads, int frame, bool allLine,
                      bool padDisplay, bool timeDisplay);

// Draws text with the overlay's 6 x 8 font at (x, y) of the picture: every
// character moves on 6 columns; codes below 32 draw nothing, nor do the
// pixels that would fall outside the picture.
void DrawOverlayText(uint8_t* screen, int x, int y, const char* text, uint8_t colour);
