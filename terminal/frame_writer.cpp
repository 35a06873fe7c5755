/*
 * Turns a frame of text cells into the escape sequences that bring a terminal from the last frame
 * to the next. FrameWriter::update drives it: front_ records what the terminal shows, writeCells
 * compares the new frame with it row by row, and placeCursor ends the output. The pen and cursor
 * fields track the terminal's own state so that colour and move sequences can be left out when
 * they would change nothing. The bytes are returned, not sent, and front_ already counts them as
 * shown, so a caller has to send each result whole and in order, or the next one builds on a
 * screen that is not there.
 */
#include "terminal/private/frame_writer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"    // for appendUtf8
#include "console/display.h"  // for textColorRgb

namespace brivantelo::terminal {
namespace {

// The ANSI colour numbers of the PC colours 0-7: the PC counts blue, green, red as bits
// 0, 1, 2; ANSI counts red, green, blue.
constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Skipping this many unchanged cells by writing them again is shorter than a cursor move.
constexpr int maxRewrittenGap = 3;

// A row's width as the terminal shows it, where the writer knows it.
constexpr std::uint8_t singleWidthRow = 0;
constexpr std::uint8_t doubleWidthRow = 1;
// Equal to neither real width, so the comparison in setLineWidth fails and the row's width is sent
// explicitly.
constexpr std::uint8_t unknownWidthRow = 2;
// What no cell ever holds: a row of these is written whole.
constexpr TermCell unknownCell{static_cast<char32_t>(0xFFFFFFFF), defaultColor, defaultColor,
                               false};

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

// Returns a space for what it refuses, so the cell still fills one column and the tracked cursor
// stays right. A variation selector would otherwise join the cell before it and take no column at
// all. The glyph of unknownCell lies above 0x10FFFF, so no result of this function can equal it.
char32_t printable(char32_t glyph) {
    // Nothing but printable characters ever reaches the terminal from a cell.
    if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0) || glyph > 0x10FFFF ||
        (glyph >= 0xD800 && glyph <= 0xDFFF) || (glyph >= 0xFE00 && glyph <= 0xFE0F)) {
        return U' ';
    }
    return glyph;
}

// The nearest plain character to each of a few symbols, by look: those of the code page, and
// the replay's status line's own.
struct Lookalike {
    char32_t glyph;
    char ascii;
};
// Searched from the front, after the box-drawing range and before the block range. The shades
// depend on that order: '▒' lies among the blocks but is found here first and gives ':', not '#'.
constexpr Lookalike lookalikes[] = {
    {U'☺', 'o'},      {U'☻', 'o'}, {U'♥', 'v'}, {U'♦', '*'}, {U'♣', '*'}, {U'♠', '*'},  //
    {U'•', '*'},      {U'◘', '#'}, {U'○', 'o'}, {U'◙', '#'}, {U'♂', 'o'}, {U'♀', 'o'},  //
    {U'♪', 'd'},      {U'♫', 'd'}, {U'☼', '*'}, {U'►', '>'}, {U'◄', '<'}, {U'↕', '|'},  //
    {U'‼', '!'},      {U'¶', 'P'}, {U'§', 'S'}, {U'▬', '-'}, {U'↨', '|'}, {U'↑', '^'},  //
    {U'↓', 'v'},      {U'→', '>'}, {U'←', '<'}, {U'∟', 'L'}, {U'↔', '-'}, {U'▲', '^'},  //
    {U'▼', 'v'},      {U'⌂', '^'}, {U'Ç', 'C'}, {U'ü', 'u'}, {U'é', 'e'}, {U'â', 'a'},  //
    {U'ä', 'a'},      {U'à', 'a'}, {U'å', 'a'}, {U'ç', 'c'}, {U'ê', 'e'}, {U'ë', 'e'},  //
    {U'è', 'e'},      {U'ï', 'i'}, {U'î', 'i'}, {U'ì', 'i'}, {U'Ä', 'A'}, {U'Å', 'A'},  //
    {U'É', 'E'},      {U'æ', 'a'}, {U'Æ', 'A'}, {U'ô', 'o'}, {U'ö', 'o'}, {U'ò', 'o'},  //
    {U'û', 'u'},      {U'ù', 'u'}, {U'ÿ', 'y'}, {U'Ö', 'O'}, {U'Ü', 'U'}, {U'¢', 'c'},  //
    {U'£', 'L'},      {U'¥', 'Y'}, {U'₧', 'P'}, {U'ƒ', 'f'}, {U'á', 'a'}, {U'í', 'i'},  //
    {U'ó', 'o'},      {U'ú', 'u'}, {U'ñ', 'n'}, {U'Ñ', 'N'}, {U'ª', 'a'}, {U'º', 'o'},  //
    {U'¿', '?'},      {U'⌐', '-'}, {U'¬', '-'}, {U'½', '%'}, {U'¼', '%'}, {U'¡', '!'},  //
    {U'«', '<'},      {U'»', '>'}, {U'░', '.'}, {U'▒', ':'}, {U'▓', '#'}, {U'α', 'a'},  //
    {U'ß', 'B'},      {U'Γ', 'G'}, {U'π', 'n'}, {U'Σ', 'E'}, {U'σ', 'o'}, {U'µ', 'u'},  //
    {U'τ', 't'},      {U'Φ', 'O'}, {U'Θ', 'O'}, {U'Ω', 'O'}, {U'δ', 'd'}, {U'∞', '8'},  //
    {U'φ', 'o'},      {U'ε', 'e'}, {U'∩', 'n'}, {U'≡', '='}, {U'±', '+'}, {U'≥', '>'},  //
    {U'≤', '<'},      {U'⌠', '|'}, {U'⌡', '|'}, {U'÷', '/'}, {U'≈', '~'}, {U'°', 'o'},  //
    {U'∙', '.'},      {U'·', '.'}, {U'√', 'v'}, {U'ⁿ', 'n'}, {U'²', '2'}, {U'■', '#'},  //
    {U'\u00A0', ' '}, {U'×', 'x'},
};

// A box-drawing character by the lines it has: across only '-', down only '|', else '+'.
char boxLookalike(char32_t glyph) {
    switch (glyph) {
        case U'─':
        case U'━':
        case U'═':
        case U'╌':
        case U'╍':
        case U'┄':
        case U'┅':
        case U'┈':
        case U'┉':
        case U'╴':
        case U'╶':
        case U'╸':
        case U'╺':
        case U'╼':
        case U'╾':
            return '-';
        case U'│':
        case U'┃':
        case U'║':
        case U'╎':
        case U'╏':
        case U'┆':
        case U'┇':
        case U'┊':
        case U'┋':
        case U'╵':
        case U'╷':
        case U'╹':
        case U'╻':
        case U'╽':
        case U'╿':
            return '|';
        // Corners, tees, crosses and diagonals: '╔' and '┼' both give '+'.
        default:
            return '+';
    }
}

}  // namespace

// Gives one printable ASCII character for any input, with '?' when no rule fits, so a cell keeps
// its single column in ASCII output.
char asciiLookalike(char32_t glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) {
        return static_cast<char>(glyph);
    }
    if (glyph >= 0x2500 && glyph <= 0x257F) {
        return boxLookalike(glyph);
    }
    for (const Lookalike& l : lookalikes) {
        if (l.glyph == glyph) {
            return l.ascii;
        }
    }
    // Blocks, half blocks, quadrants and sextants: ink in the cell.
    if ((glyph >= 0x2580 && glyph <= 0x259F) || (glyph >= 0x1FB00 && glyph <= 0x1FB3B)) {
        return '#';
    }
    // Braille dots: a few of them look like a dot, more like a block.
    if (glyph > 0x2800 && glyph <= 0x28FF) {
        return ':';
    }
    return glyph == 0x2800 ? ' ' : '?';
}

// Builds one sequence for each of the 16 colours, under the ANSI number that colorParameters
// selects in 16-colour mode. PC colour 6 has ansiOfPc[6] = 3 and so sets entry 3; PC colour 14 has
// the same low bits plus 8 and sets entry 11.
std::string paletteSequence(bool linuxConsole) {
    std::string out;
    // The longest entry, with a two-digit index, takes 21 characters and the terminating null, so
    // nothing is cut off.
    char entry[32];
    for (int pc = 0; pc < 16; ++pc) {
        const int ansi = ansiOfPc[static_cast<std::size_t>(pc & 7)] + (pc & 8);
        const std::uint32_t rgb = textColorRgb(pc);
        const unsigned r = (rgb >> 16) & 0xFF;
        const unsigned g = (rgb >> 8) & 0xFF;
        const unsigned b = rgb & 0xFF;
        if (linuxConsole) {
            // This form has a fixed length and no terminator: the index must be a single hex
            // digit, which 0 to 15 is, followed by exactly six digits of colour.
            std::snprintf(entry, sizeof entry, "\x1b]P%X%02X%02X%02X", ansi, r, g, b);
        } else {
            std::snprintf(entry, sizeof entry, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", ansi, r, g, b);
        }
        out += entry;
    }
    return out;
}

// Finds the closest entry of the 256-colour palette by squared RGB distance. The table is worked
// out once, on the first call. Masking with 15 keeps the index in range but turns a negative
// default colour into 15, so colorParameters handles defaults before it calls this.
int nearest256(int pcColor) {
    static const std::array<int, 16> table = [] {
        constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        auto distance = [](int r1, int g1, int b1, int r2, int g2, int b2) {
            return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
        };
        std::array<int, 16> result{};
        for (int color = 0; color < 16; ++color) {
            const std::uint32_t rgb = textColorRgb(color);
            const int r = static_cast<int>((rgb >> 16) & 0xFF);
            const int g = static_cast<int>((rgb >> 8) & 0xFF);
            const int b = static_cast<int>(rgb & 0xFF);
            int best = 16;
            int bestDistance = INT_MAX;
            // Starts at 16 because terminals let users redefine the first 16 entries, while the
            // rest have conventional values: a 6x6x6 cube to 231, then greys. Brown (170,85,0)
            // comes nearest to the levels 175, 95 and 0, which is 16 + 3*36 + 1*6 + 0 = 130, at
            // distance 25 + 100 = 125.
            for (int index = 16; index < 256; ++index) {
                int ir = 0;
                int ig = 0;
                int ib = 0;
                if (index < 232) {
                    ir = levels[(index - 16) / 36];
                    ig = levels[((index - 16) / 6) % 6];
                    ib = levels[(index - 16) % 6];
                } else {
                    ir = ig = ib = 8 + 10 * (index - 232);
                }
                const int d = distance(r, g, b, ir, ig, ib);
                // The strict comparison keeps the lowest index when two entries are equally near.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = index;
                }
            }
            result[static_cast<std::size_t>(color)] = best;
        }
        return result;
    }();
    return table[static_cast<std::size_t>(pcColor & 15)];
}

// Returns bare parameters without the escape or the closing 'm', so that setPen can join two of
// them with ';' in one sequence. A negative colour is the terminal's own default, which has no RGB
// value and is the same in each mode.
std::string colorParameters(int color, bool foreground, ColorMode mode) {
    if (color < 0) {
        return foreground ? "39" : "49";
    }
    std::string out;
    switch (mode) {
        case ColorMode::TrueColor: {
            const std::uint32_t rgb = textColorRgb(color);
            out = foreground ? "38;2;" : "48;2;";
            appendNumber(out, static_cast<int>((rgb >> 16) & 0xFF));
            out += ';';
            appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
            out += ';';
            appendNumber(out, static_cast<int>(rgb & 0xFF));
            break;
        }
        case ColorMode::Palette256:
            out = foreground ? "38;5;" : "48;5;";
            appendNumber(out, nearest256(color));
            break;
        case ColorMode::Palette16: {
            const int ansi = ansiOfPc[static_cast<std::size_t>(color & 7)];
            const bool bright = (color & 8) != 0;
            // Foreground 14 has ANSI number 3 and the bright bit, giving 93; background 1 gives
            // 44.
            appendNumber(out, (foreground ? (bright ? 90 : 30) : (bright ? 100 : 40)) + ansi);
            break;
        }
    }
    return out;
}

// Sends the half of the pen that changed, or both halves when the pen is unknown. The early return
// matters beyond saving bytes: with nothing to change the sequence would be "\x1b[m", which resets
// all attributes while the recorded pen stays as it was.
void FrameWriter::setPen(std::string& out, std::int8_t foreground, std::int8_t background) {
    if (penKnown_ && foreground == penForeground_ && background == penBackground_) {
        return;
    }
    out += "\x1b[";
    bool first = true;
    if (!penKnown_ || foreground != penForeground_) {
        out += colorParameters(foreground, true, mode_);
        first = false;
    }
    if (!penKnown_ || background != penBackground_) {
        if (!first) {
            out += ';';
        }
        out += colorParameters(background, false, mode_);
    }
    out += 'm';
    penForeground_ = foreground;
    penBackground_ = background;
    penKnown_ = true;
}

// Brings the cursor to a cell of a single-width row by the shortest of three ways: rewriting a
// small gap, a relative move right, or an absolute move. A row or column of -1 stands for an
// unknown position and leads to the absolute move.
void FrameWriter::moveTo(std::string& out, const Frame& next, int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_) {
        return;
    }
    if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_) {
        const int gap = column - cursorColumn_;
        bool rewrite = gap <= maxRewrittenGap;
        for (int c = cursorColumn_; rewrite && c < column; ++c) {
            const TermCell& cell = next.at(row, c);
            // Rewritten glyphs come out in the current pen, so each cell in the gap must already
            // have exactly those colours. An image cell also rules the rewrite out, since a glyph
            // would be written over it.
            rewrite = !cell.image && cell.foreground == penForeground_ &&
                      cell.background == penBackground_ && penKnown_;
        }
        if (rewrite) {
            for (int c = cursorColumn_; c < column; ++c) {
                appendGlyph(out, printable(next.at(row, c).glyph));
            }
        } else {
            out += "\x1b[";
            if (gap > 1) {
                appendNumber(out, gap);
            }
            out += 'C';
        }
    } else {
        out += "\x1b[";
        // Terminal positions count from 1, and a column left out means 1: row 10, column 40 gives
        // "\x1b[11;41H", and column 0 gives "\x1b[11H".
        appendNumber(out, row + 1);
        if (column > 0) {
            out += ';';
            appendNumber(out, column + 1);
        }
        out += 'H';
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

// The width sequence acts on the line that holds the cursor, so the cursor is moved there first.
// Once wideLinesSent_ is set it stays set, and clear relies on it.
void FrameWriter::setLineWidth(std::string& out, const Frame& next, int row) {
    const auto index = static_cast<std::size_t>(row);
    const std::uint8_t width = next.wideRow(row) ? doubleWidthRow : singleWidthRow;
    if (front_.doubleWidth[index] == width) {
        return;
    }
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += "H\x1b#";
    out += width == doubleWidthRow ? '6' : '5';
    cursorRow_ = row;
    cursorColumn_ = 0;
    wideLinesSent_ = wideLinesSent_ || width == doubleWidthRow;
    front_.doubleWidth[index] = width;
    // A change of width changes which frame column each terminal cell shows, so the row's old
    // contents no longer count and it is compared as wholly unknown.
    std::fill_n(front_.cells.begin() + static_cast<std::ptrdiff_t>(index) * front_.columns,
                front_.columns, unknownCell);
}

void FrameWriter::writeWideRow(std::string& out, const Frame& next, int row) {
    // Column c of the frame is the terminal's column c / 2 + 1 in a double-width line; the
    // odd columns are not shown, and are only kept.
    for (int column = 0; column < next.columns; ++column) {
        TermCell cell = next.at(row, column);
        cell.glyph = printable(cell.glyph);
        TermCell& shown = front_.at(row, column);
        // With an odd number of columns the last even one has no full cell: of 23 columns, column
        // 22 would need a twelfth cell where only 11 fit. It is recorded as shown without being
        // written.
        if (cell == shown || column % 2 != 0 || column + 1 == next.columns) {
            shown = cell;
            continue;
        }
        if (row != cursorRow_ || column != cursorColumn_) {
            out += "\x1b[";
            appendNumber(out, row + 1);
            out += ';';
            appendNumber(out, column / 2 + 1);
            out += 'H';
            cursorRow_ = row;
        }
        // The terminal moves one cell, which is two frame columns. After the last cell that can be
        // written the position is given as unknown: with 80 columns, 76 leads to 78, but 78 leads
        // to -1.
        putCell(out, cell, column + 3 < next.columns ? column + 2 : -1);
        shown = cell;
    }
}

// Expects a glyph that has been through printable, and a cursor already on the cell. A negative
// nextColumn also drops the row, so that the next move is absolute.
void FrameWriter::putCell(std::string& out, const TermCell& cell, int nextColumn) {
    setPen(out, cell.foreground, cell.background);
    appendGlyph(out, cell.glyph);
    cursorColumn_ = nextColumn;
    if (nextColumn < 0) {
        cursorRow_ = -1;
    }
}

void FrameWriter::appendGlyph(std::string& out, char32_t glyph) const {
    if (ascii_) {
        out += asciiLookalike(glyph);
    } else {
        cp437::appendUtf8(out, glyph);
    }
}

void FrameWriter::clear(std::string& out, const Frame& next) {
    // Cleared in the default colours: cells that stay default need no writing.
    out += "\x1b[0m\x1b[H\x1b[2J";
    // A blank frame of the new size matches the erased screen, and gives rowShown and writeCells a
    // front_ they can index like the next frame.
    front_ = Frame(next.columns, next.rows);
    penForeground_ = defaultColor;
    penBackground_ = defaultColor;
    penKnown_ = true;
    cursorRow_ = 0;
    cursorColumn_ = 0;
    valid_ = true;
    // Whether the terminal shows its cursor is not known either: it is set explicitly.
    cursorShown_ = true;
    // The erase is not relied on to make wide lines single again, so every row's width is sent
    // anew. If no wide line was ever sent, no width sequences are added.
    if (wideLinesSent_) {
        std::fill(front_.doubleWidth.begin(), front_.doubleWidth.end(), unknownWidthRow);
    }
}

// Compares raw bytes, so both frames must have the same number of columns, which update ensures. A
// false result costs only a look at the single cells, where equality is decided again after
// printable.
bool FrameWriter::rowShown(const Frame& next, int row) const {
    const auto first = static_cast<std::size_t>(row) * static_cast<std::size_t>(next.columns);
    return std::memcmp(next.cells.data() + first, front_.cells.data() + first,
                       static_cast<std::size_t>(next.columns) * sizeof(TermCell)) == 0;
}

void FrameWriter::writeCells(std::string& out, const Frame& next,
                             std::span<const std::uint8_t> changedRows) {
    // The front holds the cells as shown (every glyph printable): a row of `next` the same
    // needs no look at its cells, which is most rows of most frames.
    for (int row = 0; row < next.rows; ++row) {
        // A zero skips the row without any comparison, so the caller has to flag each row it
        // changed. An empty span means that all rows are looked at.
        if (!changedRows.empty() && changedRows[static_cast<std::size_t>(row)] == 0) {
            continue;
        }
        // Must come before rowShown: a new width fills the front row with unknown cells, and
        // without that a row with the same text would be passed over.
        setLineWidth(out, next, row);
        if (rowShown(next, row)) {
            continue;
        }
        if (next.wideRow(row)) {
            writeWideRow(out, next, row);
            continue;
        }
        for (int column = 0; column < next.columns; ++column) {
            TermCell cell = next.at(row, column);
            cell.glyph = printable(cell.glyph);
            TermCell& shown = front_.at(row, column);
            // Image cells are recorded but get no glyph here.
            if (cell.image || cell == shown) {
                shown = cell;
                continue;
            }
            moveTo(out, next, row, column);
            // After the last column the cursor has no next cell to stand on, so its position is
            // treated as unknown.
            putCell(out, cell, column + 1 < next.columns ? column + 1 : -1);
            shown = cell;
        }
    }
}

// Moves before it shows, so the cursor does not appear at its old place. The position is sent even
// if it is the same as last time, because writing cells has moved the cursor. On a wide row, frame
// column 40 becomes terminal column 21, while cursorColumn_ keeps 40.
void FrameWriter::placeCursor(std::string& out, const Frame& next) {
    if (next.cursorVisible) {
        const bool wide = next.wideRow(next.cursorRow);
        out += "\x1b[";
        appendNumber(out, next.cursorRow + 1);
        out += ';';
        appendNumber(out, (wide ? next.cursorColumn / 2 : next.cursorColumn) + 1);
        out += 'H';
        cursorRow_ = next.cursorRow;
        cursorColumn_ = next.cursorColumn;
        if (!cursorShown_) {
            out += "\x1b[?25h";
        }
    } else if (cursorShown_) {
        out += "\x1b[?25l";
    }
    cursorShown_ = next.cursorVisible;
    front_.cursorVisible = next.cursorVisible;
    front_.cursorRow = next.cursorRow;
    front_.cursorColumn = next.cursorColumn;
}

// Writes the cells to their own string first, since only then is it known whether the cursor must
// be hidden or anything sent at all. A changedRows of the wrong size cannot be matched to rows, so
// it leads to a full repaint, like a new frame size.
std::string FrameWriter::update(const Frame& next, std::string_view overlay,
                                std::span<const std::uint8_t> changedRows) {
    std::string cells;
    if (!valid_ || front_.columns != next.columns || front_.rows != next.rows ||
        (!changedRows.empty() && changedRows.size() != static_cast<std::size_t>(next.rows))) {
        clear(cells, next);
        changedRows = {};
    }
    writeCells(cells, next, changedRows);
    // Compared after clear has had its chance to set cursorShown_, so a repaint with a hidden
    // cursor still sends the hiding sequence.
    const bool cursorChange = next.cursorVisible != cursorShown_ ||
                              (next.cursorVisible && (next.cursorRow != front_.cursorRow ||
                                                      next.cursorColumn != front_.cursorColumn));
    if (cells.empty() && overlay.empty() && !cursorChange) {
        return {};
    }

    std::string out;
    // Asks the terminal to hold its display until the closing sequence. The early return above
    // comes before this, so the pair is never left half sent.
    if (synchronized_) {
        out += "\x1b[?2026h";
    }
    // The cursor hides while cells change so that it never flickers across the screen.
    if (cursorShown_ && (!cells.empty() || !overlay.empty())) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    out += cells;
    if (!overlay.empty()) {
        out += overlay;
        // The overlay's bytes may leave the cursor anywhere. The recorded pen is kept, though, so
        // an overlay has to leave the colours as it found them.
        cursorRow_ = -1;
        cursorColumn_ = -1;
    }
    placeCursor(out, next);
    if (synchronized_) {
        out += "\x1b[?2026l";
    }
    return out;
}

}  // namespace brivantelo::terminal
