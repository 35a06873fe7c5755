// The display's own timing: the blink of text and of the cursor, when the picture changes
// with no drawing, and when two displays show the same picture. Every front end asks these
// questions of the model in the same words.
#pragma once

#include <optional>

#include "console/display.h"

namespace brivantelo {

// Blinking text is shown for 16 frames and hidden for 16, at the CGA's 60 frames a second;
// the cursor of a line being typed blinks in the same rhythm.
inline constexpr double blinkHalfPeriodSeconds = 16.0 / 60.0;

// Whether blinking text and the cursor are in their visible half at `elapsedSeconds` of
// model time.
bool blinkVisible(double elapsedSeconds);
// When the blink next changes halves after `elapsedSeconds`.
double nextBlinkChange(double elapsedSeconds);

// Whether a cell looks different in the two halves of the blink: it blinks, and its glyph
// has pixels in a colour other than its background. A blank in a blinking colour, or a
// character blinking in its background's colour, looks the same throughout.
bool blinksVisibly(const TextCell& cell);

// The text row (from 0) holding the cursor while it shows, or -1.
int cursorRow(const Display& display);
// The text column (from 0) the cursor is drawn under while it shows, or -1: the last
// column while it waits after it.
int cursorColumn(const Display& display);

// Whether the picture changes with the blink: a cell of the text screen blinks visibly, or
// the cursor shows.
bool changesWithBlink(const Display& display);

// When the picture next changes by itself after `elapsedSeconds`, with nothing drawn: the
// next change of the blink while anything blinks, else never.
std::optional<double> nextChangeByItself(const Display& display, double elapsedSeconds);

// Whether two displays show the same picture in the same half of the blink. Only what shows
// counts: on the text screen the width, the cells within it, the border and the cursor while
// it shows; on the page its pixels, its colours and its intact text (which front ends that
// draw the page in cells show as text).
bool showsSame(const Display& a, const Display& b);

// Makes `shown` show what `display` shows, copying only that: the text screen leaves the
// page as it was, and the page the text screen.
void copyWhatShows(const Display& display, Display& shown);

// Whether `a` in one half of the blink and `b` in another are the same picture: what a front
// end compares with what it shows before it draws.
bool samePicture(const Display& a, bool aBlinkVisible, const Display& b, bool bBlinkVisible);

}  // namespace brivantelo
