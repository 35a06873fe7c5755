#include "terminal/private/terminal_front_end.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console/cp437.h"
#include "console/display_timing.h"
#include "speaker/speaker.h"
#include "terminal/private/image_encoders.h"

namespace brivantelo::terminal {
namespace {

// Between two key polls the picture is refreshed at most this often.
constexpr double pumpPresentSeconds = 1.0 / 60.0;
// Input that keeps the decoder unsure (a paste whose end never comes) holds the game no
// longer than this.
constexpr double maxInputHoldSeconds = 1.0;

}  // namespace

ColorMode chooseColorMode(TerminalOptions::Colors colors, const char* colorTerm, const char* term) {
    switch (colors) {
        case TerminalOptions::Colors::TrueColor:
            return ColorMode::TrueColor;
        case TerminalOptions::Colors::Palette256:
            return ColorMode::Palette256;
        case TerminalOptions::Colors::Palette16:
            return ColorMode::Palette16;
        case TerminalOptions::Colors::Auto:
            break;
    }
    if (colorTerm != nullptr &&
        (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
        return ColorMode::TrueColor;
    }
    if (term != nullptr && std::strstr(term, "256") != nullptr) {
        return ColorMode::Palette256;
    }
    // These have had 256 colours for many years, whatever TERM says (xterm's default TERM is
    // plain "xterm"); 16 would show PC brown as the terminal's yellow.
    for (const char* family : {"xterm", "screen", "tmux", "putty", "rxvt"}) {
        if (term != nullptr && std::strncmp(term, family, std::strlen(family)) == 0) {
            return ColorMode::Palette256;
        }
    }
    return ColorMode::Palette16;
}

DrawnArea drawnArea(int columns, int rows) {
    return {std::min(columns, maxDrawnColumns), std::min(rows, maxDrawnRows)};
}

std::optional<ImagePlacement> placeImage(int columns, int rows, int cellWidth, int cellHeight) {
    // A cell size no terminal has is a bad answer: the page is then drawn in cells.
    if (!plausibleCellSize(cellWidth, cellHeight) || columns <= 0 || rows <= 1) {
        return std::nullopt;
    }
    const std::int64_t fitting =
        std::min(std::int64_t{columns} * cellWidth / GraphicsPage::width,
                 (std::int64_t{rows} - 1) * cellHeight / GraphicsPage::height);
    const int scale = static_cast<int>(std::min<std::int64_t>(fitting, maxImageScale));
    if (scale < 1) {
        return std::nullopt;
    }
    const int imageColumns = (GraphicsPage::width * scale + cellWidth - 1) / cellWidth;
    const int imageRows = (GraphicsPage::height * scale + cellHeight - 1) / cellHeight;
    ImagePlacement placement;
    placement.scale = scale;
    placement.box.rows = imageRows;
    placement.box.columns = imageColumns;
    placement.box.row = std::max(0, std::min((rows - imageRows) / 2, rows - 1 - imageRows));
    placement.box.column = std::max(0, (columns - imageColumns) / 2);
    return placement;
}

TerminalFrontEnd::TerminalFrontEnd(TerminalSession& session, const TerminalOptions& options)
    : session_(session),
      options_(options),
      sound_(
          chooseSoundOutput(options.sound, std::getenv("SSH_CONNECTION"), std::getenv("SSH_TTY"))),
      writer_(chooseColorMode(options.colors, std::getenv("COLORTERM"), std::getenv("TERM"))),
      start_(session.runningSeconds()) {
    writer_.setAscii(options.charset == TerminalOptions::Charset::Ascii);
    size_ = session_.size();
    if (size_.columns > 0 && size_.pixelWidth > 0 && size_.rows > 0 && size_.pixelHeight > 0) {
        capabilities_.cellWidth = size_.pixelWidth / size_.columns;
        capabilities_.cellHeight = size_.pixelHeight / size_.rows;
    }
    const QueryEnvironment environment = queryEnvironment();
    const bool linuxConsole = terminalKind(environment) == TerminalKind::LinuxConsole;
    output(queriesFor(environment));
    decoder_.awaitReplies(realSeconds());
    // Sixteen colours are the terminal's own, often far from the PC's: they are set to the
    // PC's for the game, and the way out gives the terminal its own back.
    if (writer_.colorMode() == ColorMode::Palette16) {
        session_.setPaletteChanged(paletteSequence(linuxConsole), linuxConsole);
    }
}

TerminalFrontEnd::~TerminalFrontEnd() = default;

double TerminalFrontEnd::realSeconds() {
    return session_.runningSeconds() - start_;
}

void TerminalFrontEnd::output(std::string_view bytes) {
    // A frame the terminal did not take whole leaves its screen unknown: the next is drawn anew.
    if (!bytes.empty() && !session_.write(bytes)) {
        writer_.invalidate();
        shown_.repaint = true;
    }
}

double TerminalFrontEnd::modelSeconds() {
    return realSeconds() - frozenSeconds_;
}

void TerminalFrontEnd::advanceClock(Machine& machine) {
    // The clock never goes back; while a game is played back it reckons from these times.
    machine.clock.advanceTo(modelSeconds());
}

void TerminalFrontEnd::pump(Machine& machine) {
    service(machine, false);
}

void TerminalFrontEnd::waitUntil(Machine& machine, double deadlineSeconds) {
    if (sleep(machine, deadlineSeconds)) {
        service(machine, false);
    }
}

std::optional<double> TerminalFrontEnd::sleepWhileIdle(Machine& machine, double limitSeconds) {
    // The program only polls, so its picture changes by itself at most in its blink: the
    // blink is shown from here until input, a signal or the limit, and the program runs
    // the polls of the time slept through once, when the sleep ends.
    if (sleep(machine, limitSeconds)) {
        while (!woken_ && !decoder_.deadline() && blinkWhileIdle(machine, limitSeconds)) {
        }
    }
    return modelSeconds();
}

bool TerminalFrontEnd::blinkWhileIdle(const Machine& machine, double limitSeconds) {
    const double real = realSeconds();
    const double now = real - frozenSeconds_ + sleepClockOffset_;
    if (now >= limitSeconds) {
        return false;
    }
    if (!session_.sending()) {
        present(machine, now, real);
    }
    if (speaker_) {
        speaker_->follow(machine);
    }
    double until = limitSeconds;
    if (const auto change = nextChangeByItself(machine.display, now)) {
        // The program's polls run at a change of the blink rather than at the limit, which
        // would be a wake-up more.
        if (*change >= limitSeconds) {
            return false;
        }
        until = *change;
    }
    woken_ = session_.waitForInput(std::max(0.0, until - now));
    return true;
}

bool TerminalFrontEnd::sleep(Machine& machine, double untilSeconds) {
    // A key that came in just now is the program's at once, not after the sleep.
    const bool keyTaken = service(machine, true);
    const double now = machine.clock.elapsedSeconds();
    sleepClockOffset_ = now - modelSeconds();
    if (keyTaken || now >= untilSeconds) {
        return false;
    }
    double timeout = untilSeconds - now;
    if (const auto escape = decoder_.deadline()) {
        timeout = std::min(timeout, *escape - realSeconds());
    }
    if (const auto change = nextChangeByItself(machine.display, now)) {
        timeout = std::min(timeout, *change - now);
    }
    woken_ = session_.waitForInput(std::max(0.0, timeout));
    return true;
}

void TerminalFrontEnd::endWhenAsked() {
    switch (session_.ending()) {
        case TerminalSession::Ending::None:
            return;
        case TerminalSession::Ending::HungUp:
            stoppedBy_ = Stop::HungUp;
            break;
        case TerminalSession::Ending::Terminated:
            stoppedBy_ = Stop::Terminated;
            break;
    }
    throw ProgramClosed{*stoppedBy_};
}

bool TerminalFrontEnd::service(Machine& machine, bool presentNow) {
    endWhenAsked();
    if (session_.takeContinued()) {
        writer_.invalidate();
        shown_.repaint = true;
        size_ = session_.size();
    }
    if (session_.takeResized()) {
        size_ = session_.size();
        writer_.invalidate();
        shown_.repaint = true;
        presentNow = true;
    }
    for (int i = session_.takeInterrupts(); i > 0; --i) {
        machine.keyboard.pressBreak();
    }
    bool keyTaken = takeInput(machine);
    keyTaken = settleInput(machine) || keyTaken;
    // The terminal found gone by a read.
    endWhenAsked();
    if (size_.columns > 0 && size_.rows > 0 &&
        (size_.columns < neededColumns || size_.rows < neededRows)) {
        waitWhileTooSmall();
        presentNow = true;
    }
    advanceClock(machine);

    const std::size_t beeps = machine.sound.beepCount();
    // Beeps forgotten unheard (a game played on at once up to where it stopped) stay so.
    beepsRung_ = std::max(beepsRung_, machine.sound.forgottenBeeps());
    if (beepsRung_ < beeps) {
        if (sound_ != SoundOutput::Off) {
            output(std::string(beeps - beepsRung_, '\a'));
        }
        beepsRung_ = beeps;
    }
    if (speaker_) {
        speaker_->follow(machine);
    }
    // While the last frame is still on its way, the picture waits: when the terminal has
    // taken it all, the picture of that moment goes, and those in between are never sent.
    const double real = realSeconds();
    if (!session_.sending() &&
        (presentNow || shown_.repaint || real - lastPresentSeconds_ >= pumpPresentSeconds)) {
        present(machine, machine.clock.elapsedSeconds(), real);
    }
    // The sound device (and its libraries, its thread) comes only with the first tone: a
    // game played with the sound off never pays for it, and the first picture is never late.
    // Over SSH (or when asked) tones are not played: the sound device is not the player's.
    if (!speakerOpened_ && sound_ == SoundOutput::Speaker && !machine.sound.tones().empty()) {
        speakerOpened_ = true;
        // The terminal's bell rings the beeps; the speaker plays only the tones.
        speaker_ = Speaker::open(false);
        if (speaker_) {
            speaker_->follow(machine);
        }
    }
    return keyTaken;
}

bool TerminalFrontEnd::takeInput(Machine& machine) {
    const std::string bytes = session_.read();
    const double now = realSeconds();
    return apply(bytes.empty() ? decoder_.poll(now) : decoder_.feed(bytes, now), machine);
}

bool TerminalFrontEnd::settleInput(Machine& machine) {
    if (!decoder_.deadline()) {
        return false;
    }
    const double start = realSeconds();
    bool keyTaken = false;
    for (auto deadline = decoder_.deadline(); deadline; deadline = decoder_.deadline()) {
        const double now = realSeconds();
        if (now - start >= maxInputHoldSeconds ||
            session_.ending() != TerminalSession::Ending::None) {
            break;
        }
        session_.waitForInput(
            std::max(0.0, std::min(*deadline, start + maxInputHoldSeconds) - now));
        keyTaken = takeInput(machine) || keyTaken;
    }
    frozenSeconds_ += realSeconds() - start;
    return keyTaken;
}

bool TerminalFrontEnd::apply(const std::vector<InputEvent>& events, Machine& machine) {
    bool keyTaken = false;
    for (const InputEvent& event : events) {
        keyTaken = keyTaken || event.kind != InputEvent::Kind::Reply;
        switch (event.kind) {
            case InputEvent::Kind::Key:
                machine.keyboard.press(event.key);
                break;
            case InputEvent::Kind::Character:
                machine.keyboard.type(event.character);
                break;
            case InputEvent::Kind::Code:
                machine.keyboard.typeCode(static_cast<std::uint8_t>(event.character));
                break;
            case InputEvent::Kind::Break:
                machine.keyboard.pressBreak();
                break;
            case InputEvent::Kind::Reply:
                takeReply(event.reply);
                break;
        }
    }
    return keyTaken;
}

void TerminalFrontEnd::takeReply(const TerminalReply& reply) {
    const bool hadKittyKeyboard = capabilities_.kittyKeyboard;
    applyReply(capabilities_, reply);
    if (capabilities_.kittyKeyboard && !hadKittyKeyboard) {
        session_.setKittyKeyboardPushed();
        decoder_.setKittyKeyboard();
    }
    // A terminal that keeps a 24-bit colour gets the PC's colours exactly.
    if (capabilities_.directColor && options_.colors == TerminalOptions::Colors::Auto &&
        writer_.colorMode() != ColorMode::TrueColor) {
        writer_.setColorMode(ColorMode::TrueColor);
    }
    if (capabilities_.synchronizedOutput) {
        writer_.setSynchronizedOutput(true);
    }
    shown_.repaint = true;
}

void TerminalFrontEnd::waitWhileTooSmall() {
    const double frozenStart = realSeconds();
    writer_.invalidate();
    while (size_.columns > 0 && size_.rows > 0 &&
           (size_.columns < neededColumns || size_.rows < neededRows)) {
        output(writer_.update(renderTooSmall(size_.columns, size_.rows)));
        // A lone Esc becomes the key after its silence, so the wait ends then.
        const auto escape = decoder_.deadline();
        session_.waitForInput(escape ? std::max(0.0, *escape - realSeconds()) : -1);
        endWhenAsked();
        if (session_.takeResized() || session_.takeContinued()) {
            size_ = session_.size();
            writer_.invalidate();
        }
        // The game stands still: keys and Ctrl+Break meanwhile are not for it, but q or Esc
        // leave the program (the terminal given back on the way out), as the notice says.
        session_.takeInterrupts();
        const std::string bytes = session_.read();
        const double now = realSeconds();
        for (const InputEvent& event :
             bytes.empty() ? decoder_.poll(now) : decoder_.feed(bytes, now)) {
            if (event.kind == InputEvent::Kind::Reply) {
                takeReply(event.reply);
            } else if ((event.kind == InputEvent::Kind::Key && event.key == Key::Esc) ||
                       (event.kind == InputEvent::Kind::Character &&
                        (event.character == U'q' || event.character == U'Q'))) {
                throw ProgramClosed{};
            }
        }
    }
    // A key begun during the notice (an Esc waiting for its silence, a sequence cut short)
    // is not the game's either.
    for (const InputEvent& event : decoder_.poll(std::numeric_limits<double>::max())) {
        if (event.kind == InputEvent::Kind::Reply) {
            takeReply(event.reply);
        }
    }
    frozenSeconds_ += realSeconds() - frozenStart;
    writer_.invalidate();
    shown_.repaint = true;
}

PresentPlan planPresent(const ShownPicture& shown, const Display& next, bool blinkShown,
                        const std::optional<ImagePlacement>& placement,
                        std::u32string_view status) {
    PresentPlan plan;
    const bool anew = shown.repaint || placement != shown.placement;
    plan.draw = anew || !shown.display || status != shown.status ||
                !samePicture(*shown.display, shown.blinkShown, next, blinkShown);
    plan.wholeImage = anew;
    plan.clearImages = anew && (placement || shown.placement);
    return plan;
}

void TerminalFrontEnd::present(const Machine& machine, double seconds, double realNow) {
    const Display& display = machine.display;
    lastPresentSeconds_ = realNow;
    const bool blinkShown = blinkVisible(seconds);
    RenderSettings settings = renderSettings(display, blinkShown);
    settings.replayStatus = replayStatusLine(machine.replay);
    const std::optional<ImagePlacement> placement = imagePlacement(display, settings);
    const PresentPlan plan =
        planPresent(shown_, display, blinkShown, placement, settings.replayStatus);
    if (!plan.draw) {
        return;
    }
    draw(display, settings, placement, plan);
    // A blink of the menu copies its text screen, not the page it does not show.
    if (shown_.display) {
        copyWhatShows(display, *shown_.display);
    } else {
        shown_.display = display;
    }
    shown_.blinkShown = blinkShown;
    shown_.placement = placement;
    shown_.status = settings.replayStatus;
    shown_.repaint = false;
}

const std::u32string& TerminalFrontEnd::replayStatusLine(const ReplayStatus& status) {
    if (status != statusShown_) {
        statusShown_ = status;
        statusLine_ = cp437::decodeUtf8(replayStatusText(status));
    }
    return statusLine_;
}

RenderSettings TerminalFrontEnd::renderSettings(const Display& display, bool blinkShown) const {
    // A terminal that does not tell its size is taken to have the screen's.
    RenderSettings settings;
    const bool sizeKnown = size_.columns > 0 && size_.rows > 0;
    const DrawnArea area = drawnArea(sizeKnown ? size_.columns : neededColumns,
                                     sizeKnown ? size_.rows : TextScreen::rows);
    settings.columns = area.columns;
    settings.rows = area.rows;
    settings.blinkShown = blinkShown;
    // The cursor shows while a line is being typed, as on the PC.
    settings.cursor = cursorRow(display) >= 0;
    settings.doubleWidthLines = capabilities_.doubleWidthLines;
    return settings;
}

std::optional<ImagePlacement> TerminalFrontEnd::imagePlacement(
    const Display& display, const RenderSettings& settings) const {
    if (display.mode != VideoMode::Graphics ||
        !(capabilities_.kittyGraphics || capabilities_.sixel)) {
        return std::nullopt;
    }
    return placeImage(settings.columns, settings.rows, capabilities_.cellWidth,
                      capabilities_.cellHeight);
}

void TerminalFrontEnd::draw(const Display& display, RenderSettings settings,
                            const std::optional<ImagePlacement>& placement,
                            const PresentPlan& plan) {
    std::string overlay;
    if (plan.clearImages) {
        writer_.invalidate();
        if (capabilities_.kittyGraphics) {
            overlay += "\x1b_Ga=d,d=A,q=2\x1b\\";
        }
    }
    if (placement) {
        settings.image = placement->box;
        settings.image->rows = GraphicsPage::height * placement->scale / capabilities_.cellHeight;
        settings.image->columns = GraphicsPage::width * placement->scale / capabilities_.cellWidth;
        overlay += imageOverlay(display, *placement, plan.wholeImage);
        imagePage_ = display.page;
    } else {
        imagePage_.reset();
    }
    const Frame& frame = renderer_.render(display, settings);
    output(writer_.update(frame, overlay, renderer_.changedRows()));
}

std::string TerminalFrontEnd::imageOverlay(const Display& display, const ImagePlacement& placement,
                                           bool whole) {
    ImageGeometry geometry;
    geometry.scale = placement.scale;
    geometry.cellWidth = capabilities_.cellWidth;
    geometry.cellHeight = capabilities_.cellHeight;
    geometry.row = placement.box.row;
    geometry.column = placement.box.column;
    const GraphicsPage* before = whole || !imagePage_ ? nullptr : &*imagePage_;
    return imageUpdate(display.page, before, geometry,
                       capabilities_.kittyGraphics ? ImageProtocol::Kitty : ImageProtocol::Sixel);
}

}  // namespace brivantelo::terminal
