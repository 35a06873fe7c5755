// The front end that plays the game in a terminal: shows the model as cells or as a pixel
// image, feeds keys, Ctrl+Break and real time in, rings the bell for beeps and hands tones
// to the speaker.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/machine.h"
#include "terminal/private/frame_writer.h"
#include "terminal/private/input_decoder.h"
#include "terminal/private/screen_renderer.h"
#include "terminal/private/terminal_session.h"
#include "terminal/terminal_game.h"

namespace brivantelo {
class Speaker;
}

namespace brivantelo::terminal {

// What the terminal told us it can do, in answer to the queries sent at start.
struct Capabilities {
    bool sixel = false;
    bool kittyGraphics = false;
    bool kittyKeyboard = false;
    bool synchronizedOutput = false;
    // The size of one cell in pixels (0 while unknown).
    int cellWidth = 0;
    int cellHeight = 0;
    bool answered = false;
};

// The queries sent once at start: kitty keyboard, kitty graphics, cell size, synchronized
// output, and the primary attributes last, which every terminal answers.
extern const char startupQueries[];

// The colour mode for the options and the environment (COLORTERM, TERM).
ColorMode chooseColorMode(TerminalOptions::Colors colors, const char* colorTerm, const char* term);

// Where the page image goes and at which scale: the largest whole scale of 320 × 200 that
// fits the terminal (one row kept free so that an image never scrolls), centred.
struct ImagePlacement {
    int scale = 0;
    ImageBox box;
};
std::optional<ImagePlacement> placeImage(int columns, int rows, int cellWidth, int cellHeight);

class TerminalFrontEnd : public FrontEnd {
  public:
    TerminalFrontEnd(TerminalSession& session, const TerminalOptions& options);
    ~TerminalFrontEnd() override;

    void pump(Machine& machine) override;
    void waitUntil(Machine& machine, double deadlineSeconds) override;

    // Bytes written to the terminal so far (for the benchmark).
    std::uint64_t bytesWritten() const { return bytesWritten_; }

  private:
    void service(Machine& machine, bool presentNow);
    void takeInput(Machine& machine);
    void apply(const std::vector<InputEvent>& events, Machine& machine);
    void takeReply(const TerminalReply& reply);
    void present(Machine& machine);
    void waitWhileTooSmall();
    void advanceClock(Machine& machine);
    double realSeconds() const;
    std::string imageOverlay(const Display& display, const ImagePlacement& placement, bool whole);
    void output(std::string_view bytes);

    TerminalSession& session_;
    Capabilities capabilities_;
    InputDecoder decoder_;
    FrameWriter writer_;
    TerminalSize size_;
    std::unique_ptr<Speaker> speaker_;
    bool speakerOpened_ = false;

    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    double frozenSeconds_ = 0;
    double lastPresentSeconds_ = -1;
    bool cursorWanted_ = false;
    bool cursorShown_ = false;
    bool blinkShownLast_ = true;
    bool hasBlinking_ = false;
    std::size_t beepsRung_ = 0;
    std::uint64_t bytesWritten_ = 0;

    // What was shown last, to know when the picture must change.
    std::optional<Display> shown_;
    bool repaint_ = true;
    // The page as the image last sent shows it.
    std::optional<ImagePlacement> imagePlacement_;
    std::optional<GraphicsPage> imagePage_;
};

}  // namespace brivantelo::terminal
