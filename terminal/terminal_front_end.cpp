#include "terminal/private/terminal_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "speaker/speaker.h"
#include "terminal/private/image_encoders.h"

namespace brivantelo::terminal {
namespace {

// The PC blinks text every 16 frames of its 60 Hz display: on and off about 3.75 times a
// second.
constexpr double blinkHalfPeriodSeconds = 16.0 / 60.0;
// Between two key polls the picture is refreshed at most this often.
constexpr double pumpPresentSeconds = 1.0 / 60.0;
// Kitty images of the page: one per cell row, numbered from here.
constexpr int kittyFirstImageId = 7100;

bool sameDisplay(const Display& a, const Display& b) {
    if (a.mode != b.mode || a.border != b.border || a.cursor.row != b.cursor.row ||
        a.cursor.column != b.cursor.column) {
        return false;
    }
    if (a.mode == VideoMode::Text) {
        return a.text.width == b.text.width && a.text.cells == b.text.cells;
    }
    return a.page.backgroundColor == b.page.backgroundColor && a.page.palette == b.page.palette &&
           a.page.pixels == b.page.pixels && a.page.intactText == b.page.intactText;
}

bool hasBlinkingText(const Display& display) {
    if (display.mode != VideoMode::Text) {
        return false;
    }
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int column = 1; column <= display.text.width; ++column) {
            const TextCell& cell = display.text.at(row, column);
            if (cell.foreground >= 16 && cell.character != ' ' && cell.character != 0 &&
                cell.character != 255) {
                return true;
            }
        }
    }
    return false;
}

bool samePlacement(const std::optional<ImagePlacement>& a, const std::optional<ImagePlacement>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    return a->scale == b->scale && a->box.row == b->box.row && a->box.column == b->box.column &&
           a->box.rows == b->box.rows && a->box.columns == b->box.columns;
}

std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

const char startupQueries[] =
    "\x1b[?u"
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[?2026$p"
    "\x1b[c";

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
    return ColorMode::Palette16;
}

std::optional<ImagePlacement> placeImage(int columns, int rows, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0 || columns <= 0 || rows <= 1) {
        return std::nullopt;
    }
    const int scale = std::min(columns * cellWidth / GraphicsPage::width,
                               (rows - 1) * cellHeight / GraphicsPage::height);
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
      writer_(chooseColorMode(options.colors, std::getenv("COLORTERM"), std::getenv("TERM"))) {
    size_ = session_.size();
    if (size_.columns > 0 && size_.pixelWidth > 0 && size_.rows > 0 && size_.pixelHeight > 0) {
        capabilities_.cellWidth = size_.pixelWidth / size_.columns;
        capabilities_.cellHeight = size_.pixelHeight / size_.rows;
    }
    // The Linux console prints an APC string as text, so it is not asked about images.
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strncmp(term, "linux", 5) == 0) {
        std::string queries = startupQueries;
        const std::size_t apc = queries.find("\x1b_G");
        queries.erase(apc, queries.find("\x1b\\", apc) + 2 - apc);
        output(queries);
    } else {
        output(startupQueries);
    }
}

TerminalFrontEnd::~TerminalFrontEnd() = default;

double TerminalFrontEnd::realSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void TerminalFrontEnd::output(std::string_view bytes) {
    if (!bytes.empty()) {
        session_.write(bytes);
        bytesWritten_ += bytes.size();
    }
}

void TerminalFrontEnd::advanceClock(Machine& machine) {
    const double modelSeconds = realSeconds() - frozenSeconds_;
    if (modelSeconds > machine.clock.elapsedSeconds()) {
        machine.clock.advanceTo(modelSeconds);
    }
}

void TerminalFrontEnd::pump(Machine& machine) {
    service(machine, false);
}

void TerminalFrontEnd::waitUntil(Machine& machine, double deadlineSeconds) {
    // The cursor shows while a line is being typed, as on the PC.
    cursorWanted_ = machine.display.cursorVisible;
    service(machine, true);
    const double now = machine.clock.elapsedSeconds();
    if (now >= deadlineSeconds) {
        return;
    }
    double timeout = deadlineSeconds - now;
    const double real = realSeconds();
    if (const auto escape = decoder_.deadline()) {
        timeout = std::min(timeout, *escape - real);
    }
    if (hasBlinking_) {
        const double nextToggle =
            (std::floor(real / blinkHalfPeriodSeconds) + 1) * blinkHalfPeriodSeconds;
        timeout = std::min(timeout, nextToggle - real);
    }
    session_.waitForInput(std::max(0.0, timeout));
    service(machine, false);
}

void TerminalFrontEnd::service(Machine& machine, bool presentNow) {
    if (session_.takeContinued()) {
        writer_.invalidate();
        repaint_ = true;
        size_ = session_.size();
    }
    if (session_.takeResized()) {
        size_ = session_.size();
        writer_.invalidate();
        repaint_ = true;
        presentNow = true;
    }
    for (int i = session_.takeInterrupts(); i > 0; --i) {
        machine.keyboard.pressBreak();
    }
    takeInput(machine);
    if (size_.columns > 0 && size_.rows > 0 &&
        (size_.columns < neededColumns || size_.rows < neededRows)) {
        waitWhileTooSmall();
        presentNow = true;
    }
    advanceClock(machine);

    const std::size_t beeps = machine.sound.beeps().size();
    if (beepsRung_ < beeps) {
        output(std::string(beeps - beepsRung_, '\a'));
        beepsRung_ = beeps;
    }
    if (speaker_) {
        speaker_->follow(machine);
    }
    if (presentNow || repaint_ || realSeconds() - lastPresentSeconds_ >= pumpPresentSeconds) {
        present(machine);
    }
    // The sound device (and its libraries, its thread) comes only with the first tone: a
    // game played with the sound off never pays for it, and the first picture is never late.
    if (!speakerOpened_ && !machine.sound.tones().empty()) {
        speakerOpened_ = true;
        // The terminal's bell rings the beeps; the speaker plays only the tones.
        speaker_ = Speaker::open(false);
        if (speaker_) {
            speaker_->follow(machine);
        }
    }
}

void TerminalFrontEnd::takeInput(Machine& machine) {
    const std::string bytes = session_.read();
    const double now = realSeconds();
    apply(bytes.empty() ? decoder_.poll(now) : decoder_.feed(bytes, now), machine);
}

void TerminalFrontEnd::apply(const std::vector<InputEvent>& events, Machine& machine) {
    for (const InputEvent& event : events) {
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
}

void TerminalFrontEnd::takeReply(const TerminalReply& reply) {
    const auto value = [&](std::size_t i) { return i < reply.values.size() ? reply.values[i] : 0; };
    switch (reply.kind) {
        case TerminalReply::Kind::PrimaryAttributes:
            capabilities_.sixel =
                std::find(reply.values.begin(), reply.values.end(), 4) != reply.values.end();
            capabilities_.answered = true;
            break;
        case TerminalReply::Kind::KittyKeyboard:
            if (!capabilities_.kittyKeyboard) {
                capabilities_.kittyKeyboard = true;
                session_.setKittyKeyboardPushed();
            }
            break;
        case TerminalReply::Kind::KittyGraphics:
            capabilities_.kittyGraphics = reply.ok;
            break;
        case TerminalReply::Kind::CellSize:
            if (value(0) > 0 && value(1) > 0) {
                capabilities_.cellHeight = value(0);
                capabilities_.cellWidth = value(1);
            }
            break;
        case TerminalReply::Kind::ModeReport:
            if (value(0) == 2026 && (value(1) == 1 || value(1) == 2)) {
                capabilities_.synchronizedOutput = true;
                writer_.setSynchronizedOutput(true);
            }
            break;
    }
    repaint_ = true;
}

void TerminalFrontEnd::waitWhileTooSmall() {
    const double frozenStart = realSeconds();
    writer_.invalidate();
    while (size_.columns > 0 && size_.rows > 0 &&
           (size_.columns < neededColumns || size_.rows < neededRows)) {
        output(writer_.update(renderTooSmall(size_.columns, size_.rows)));
        session_.waitForInput(-1);
        if (session_.takeResized() || session_.takeContinued()) {
            size_ = session_.size();
            writer_.invalidate();
        }
        // The game stands still: keys and Ctrl+Break meanwhile are not for it.
        session_.takeInterrupts();
        for (const InputEvent& event : decoder_.feed(session_.read(), realSeconds())) {
            if (event.kind == InputEvent::Kind::Reply) {
                takeReply(event.reply);
            }
        }
    }
    frozenSeconds_ += realSeconds() - frozenStart;
    writer_.invalidate();
    repaint_ = true;
}

void TerminalFrontEnd::present(Machine& machine) {
    const double real = realSeconds();
    lastPresentSeconds_ = real;
    const Display& display = machine.display;
    const bool blinkShown = std::fmod(real, 2 * blinkHalfPeriodSeconds) < blinkHalfPeriodSeconds;
    const bool cursor = cursorWanted_ && display.mode == VideoMode::Text;
    const bool changed = repaint_ || !shown_ || !sameDisplay(*shown_, display) ||
                         (hasBlinking_ && blinkShown != blinkShownLast_);

    // A terminal that does not tell its size is taken to have the screen's.
    RenderSettings settings;
    const bool sizeKnown = size_.columns > 0 && size_.rows > 0;
    settings.columns = sizeKnown ? size_.columns : neededColumns;
    settings.rows = sizeKnown ? size_.rows : neededRows;
    settings.blinkShown = blinkShown;
    settings.cursor = cursor;

    std::optional<ImagePlacement> placement;
    if (display.mode == VideoMode::Graphics &&
        (capabilities_.kittyGraphics || capabilities_.sixel)) {
        placement = placeImage(settings.columns, settings.rows, capabilities_.cellWidth,
                               capabilities_.cellHeight);
    }
    if (!changed && samePlacement(placement, imagePlacement_)) {
        // Only the cursor may have come or gone.
        if (display.mode == VideoMode::Text && cursor != cursorShown_) {
            output(writer_.update(renderDisplay(display, settings)));
            cursorShown_ = cursor;
        }
        return;
    }

    std::string overlay;
    bool wholeImage = false;
    if (!samePlacement(placement, imagePlacement_) || repaint_) {
        // A picture that moves or goes is cleared whole, with every image on the screen.
        if (placement || imagePlacement_) {
            writer_.invalidate();
            if (capabilities_.kittyGraphics) {
                overlay += "\x1b_Ga=d,d=A,q=2\x1b\\";
            }
        }
        wholeImage = true;
    }
    if (placement) {
        settings.image = placement->box;
        settings.image->rows = GraphicsPage::height * placement->scale / capabilities_.cellHeight;
        settings.image->columns = GraphicsPage::width * placement->scale / capabilities_.cellWidth;
        overlay += imageOverlay(display, *placement, wholeImage);
    }
    const Frame frame = renderDisplay(display, settings);
    output(writer_.update(frame, overlay));

    shown_ = display;
    cursorShown_ = cursor;
    repaint_ = false;
    blinkShownLast_ = blinkShown;
    hasBlinking_ = hasBlinkingText(display);
    imagePlacement_ = placement;
    if (placement) {
        imagePage_ = display.page;
    } else {
        imagePage_.reset();
    }
}

std::string TerminalFrontEnd::imageOverlay(const Display& display, const ImagePlacement& placement,
                                           bool whole) {
    const GraphicsPage& page = display.page;
    const int cellHeight = capabilities_.cellHeight;
    const int scaledHeight = GraphicsPage::height * placement.scale;
    if (!imagePage_ || imagePage_->backgroundColor != page.backgroundColor ||
        imagePage_->palette != page.palette) {
        whole = true;
    }
    std::vector<bool> dirty(static_cast<std::size_t>(placement.box.rows), whole);
    if (!whole) {
        for (int row = 0; row < placement.box.rows; ++row) {
            const int firstPageRow = row * cellHeight / placement.scale;
            const int lastPageRow =
                std::min(scaledHeight, (row + 1) * cellHeight) / placement.scale;
            for (int y = firstPageRow; y < std::min(lastPageRow + 1, GraphicsPage::height); ++y) {
                const auto begin = static_cast<std::size_t>(y * GraphicsPage::width);
                if (!std::equal(page.pixels.begin() + static_cast<std::ptrdiff_t>(begin),
                                page.pixels.begin() +
                                    static_cast<std::ptrdiff_t>(begin + GraphicsPage::width),
                                imagePage_->pixels.begin() + static_cast<std::ptrdiff_t>(begin))) {
                    dirty[static_cast<std::size_t>(row)] = true;
                    break;
                }
            }
        }
    }
    std::string out;
    for (int row = 0; row < placement.box.rows;) {
        if (!dirty[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        int end = row + 1;
        // Kitty images go one per cell row so that each can be replaced on its own; sixels
        // simply paint over, so neighbouring rows go together.
        while (!capabilities_.kittyGraphics && end < placement.box.rows &&
               dirty[static_cast<std::size_t>(end)]) {
            ++end;
        }
        ImageBand band;
        band.scale = placement.scale;
        band.firstRow = row * cellHeight;
        band.rowCount = std::min(scaledHeight, end * cellHeight) - band.firstRow;
        out += cursorTo(placement.box.row + row, placement.box.column);
        out += capabilities_.kittyGraphics ? encodeKitty(page, band, kittyFirstImageId + row)
                                           : encodeSixel(page, band);
        row = end;
    }
    return out;
}

}  // namespace brivantelo::terminal
