// The front end that plays the game in a terminal: shows the model as cells or as a pixel
// image, feeds keys, Ctrl+Break and real time in, rings the bell for beeps and hands tones
// to the speaker.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"
#include "terminal/private/capabilities.h"
#include "terminal/private/frame_writer.h"
#include "terminal/private/input_decoder.h"
#include "terminal/private/screen_renderer.h"
#include "terminal/private/terminal_session.h"
#include "terminal/terminal_options.h"

namespace brivantelo {
class Speaker;
}

namespace brivantelo::terminal {

// The colour mode for the options and the environment (COLORTERM, TERM), before the terminal
// has answered: an answer that it keeps 24-bit colours raises it to TrueColor.
ColorMode chooseColorMode(TerminalOptions::Colors colors, const char* colorTerm, const char* term);

// The part of the terminal the game draws in: all of it, up to a size far beyond any real
// terminal's, so that a terminal claiming to be huge costs no more memory or time (the rest
// stays as the first frame cleared it).
constexpr int maxDrawnColumns = 640;
constexpr int maxDrawnRows = 256;
struct DrawnArea {
    int columns = 0;
    int rows = 0;

    bool operator==(const DrawnArea&) const = default;
};
DrawnArea drawnArea(int columns, int rows);

// The page image is never larger than 3840 × 2400 pixels, however large the terminal.
constexpr int maxImageScale = 12;

// Where the page image goes and at which scale: the largest whole scale of 320 × 200 (up to
// maxImageScale) that fits the terminal (one row kept free so that an image never scrolls),
// centred.
struct ImagePlacement {
    int scale = 0;
    ImageBox box;

    bool operator==(const ImagePlacement&) const = default;
};
std::optional<ImagePlacement> placeImage(int columns, int rows, int cellWidth, int cellHeight);

// What the terminal shows, as far as the next picture depends on it.
struct ShownPicture {
    // The display last drawn and the half of the blink it was drawn in; none before the first.
    std::optional<Display> display;
    bool blinkShown = true;
    // Where the page image stands while one is shown.
    std::optional<ImagePlacement> placement;
    // The replay's status line as shown below the screen (empty for none).
    std::u32string status;
    // The terminal's screen or what it can do has changed (a resize, a return from the
    // shell, an answer to a query): the next picture is drawn as if anew.
    bool repaint = true;
};

// What the next picture sends, decided before anything is drawn.
struct PresentPlan {
    // Anything to send at all: the cells that differ, the cursor, the changed image bands.
    bool draw = false;
    // The page image goes out whole rather than in the bands that changed.
    bool wholeImage = false;
    // An image moves, goes or comes, or the screen is not known: every image on the screen
    // is cleared and every cell drawn again.
    bool clearImages = false;
};

// The plan for showing `next` in blink half `blinkShown`, its page image (if any) at
// `placement` and the replay's status line `status` below it, where `shown` is on the screen.
PresentPlan planPresent(const ShownPicture& shown, const Display& next, bool blinkShown,
                        const std::optional<ImagePlacement>& placement,
                        std::u32string_view status = {});

class TerminalFrontEnd : public FrontEnd {
  public:
    TerminalFrontEnd(TerminalSession& session, const TerminalOptions& options);
    ~TerminalFrontEnd() override;

    void pump(Machine& machine) override;
    void waitUntil(Machine& machine, double deadlineSeconds) override;
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override;

    // How the program was ended from outside (its terminal hung up, SIGTERM), once it was.
    std::optional<Stop> stoppedBy() const { return stoppedBy_; }

  private:
    // Ends the program (ProgramClosed) once the terminal has hung up or SIGTERM has come.
    void endWhenAsked();
    // Shows the model and sleeps until input, the picture's next change by itself, a lone
    // Esc's silence or `untilSeconds` of model time; false if it did not sleep, as a key had
    // come or the time had passed.
    bool sleep(Machine& machine, double untilSeconds);
    // Each is true when a key (or Ctrl+Break) was handed to the machine.
    bool service(Machine& machine, bool presentNow);
    bool takeInput(Machine& machine);
    // Keys count from when their bytes came: while the decoder cannot yet tell what came (a
    // lone Esc waits for its silence), the game is held at that moment, so that a key typed
    // ahead is in the buffer before the program reads on, as in the window.
    bool settleInput(Machine& machine);
    bool apply(const std::vector<InputEvent>& events, Machine& machine);
    void takeReply(const TerminalReply& reply);
    // Shows the machine's display as it is at `seconds` of model time (the blink's half then),
    // and the replay's status where there is room, at `realNow` of real time.
    void present(const Machine& machine, double seconds, double realNow);
    // Shows the next half of the blink while the program is idle, and sleeps until the one
    // after, input, a signal or `limitSeconds`; false (without sleeping) when the program's
    // polls are to run first.
    bool blinkWhileIdle(const Machine& machine, double limitSeconds);
    RenderSettings renderSettings(const Display& display, bool blinkShown) const;
    // The replay's status line for `status`, made again only when it changes.
    const std::u32string& replayStatusLine(const ReplayStatus& status);
    std::optional<ImagePlacement> imagePlacement(const Display& display,
                                                 const RenderSettings& settings) const;
    void draw(const Display& display, RenderSettings settings,
              const std::optional<ImagePlacement>& placement, const PresentPlan& plan);
    void waitWhileTooSmall();
    void advanceClock(Machine& machine);
    // The host's time while the program runs (a stop is no time), from the front end's start.
    double realSeconds();
    // Real time less the time the game stood still.
    double modelSeconds();
    std::string imageOverlay(const Display& display, const ImagePlacement& placement, bool whole);
    void output(std::string_view bytes);

    TerminalSession& session_;
    TerminalOptions options_;
    // Where the game's sounds go (the bell over SSH unless asked otherwise).
    SoundOutput sound_;
    Capabilities capabilities_;
    InputDecoder decoder_;
    ScreenRenderer renderer_;
    FrameWriter writer_;
    TerminalSize size_;
    std::unique_ptr<Speaker> speaker_;
    bool speakerOpened_ = false;

    double start_ = 0;
    double frozenSeconds_ = 0;
    double lastPresentSeconds_ = -1;
    // The last sleep ended for input or a signal rather than for the time.
    bool woken_ = false;
    // The machine's clock less the front end's own time as a sleep began: a recording holds
    // the clock back, and the blink shown during the sleep goes by the clock.
    double sleepClockOffset_ = 0;
    std::size_t beepsRung_ = 0;
    std::optional<Stop> stoppedBy_;
    ReplayStatus statusShown_;
    std::u32string statusLine_;

    // What was shown last, to know when the picture must change.
    ShownPicture shown_;
    // The page as the image last sent shows it.
    std::optional<GraphicsPage> imagePage_;
};

}  // namespace brivantelo::terminal
