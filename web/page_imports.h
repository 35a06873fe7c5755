// What the page gives the program: its clock, its sleep, its input, its canvas, its audio
// worklet, and where the recording of the game and a replay's state are shown and kept
// (defined in page_library.js).
#pragma once

#include <cstdint>

extern "C" {

// Milliseconds on the page's monotonic clock.
double brivantelo_page_now_ms();
// Sleeps (the program is suspended, the page runs on) for `ms` milliseconds or until input
// arrives or the canvas changes size.
void brivantelo_page_sleep(double ms);
// The next input event (see page_input.h) into `buffer`; its length, or -1 if none.
int brivantelo_page_next_input(char* buffer, int size);
// The canvas's size in device pixels.
void brivantelo_page_canvas_size(int* width, int* height);
// Puts the `w` × `h` rectangle at (`x`, `y`) of a `width` × `height` picture (RGBA bytes) on
// the canvas; with `textChanged` the screen reader reads the screen again.
void brivantelo_page_put_rect(const std::uint8_t* rgba, int width, int height, int x, int y, int w,
                              int h, int textChanged);
// The audio context's current sample frame, or -1 while it does not run.
double brivantelo_page_audio_frame();
// Hands `count` segments (start, end, frequency, voice: four doubles each) to the worklet.
void brivantelo_page_audio_post(const double* segments, int count);
// The program has ended.
void brivantelo_page_ended();
// The recording of the game so far, whole, each time a line is added to it.
void brivantelo_page_recorded(const char* text);
// What a viewer of a replay is shown, each time it changes: whether a replay is shown, its
// speed, whether it is paused, and the line that says so (empty when no replay is shown).
void brivantelo_page_replay_status(int replaying, int speed, int paused, const char* text);
}
