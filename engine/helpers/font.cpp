/*
 * Loads a bitmap font from a text description and then measures and draws strings with it. The
 * description's first line must be the header, a Bitmap line names a texture beside the
 * description, and Char lines give each glyph's rectangle and its pre and post offsets. Construct
 * resets all state, walks the description with ReadLine and builds one Sprite per glyph code from
 * 0 to 255. TextWidth and Render use the same advance rule, so alignment matches what is drawn.
 * Printf and PrintfWrapped format into one static buffer shared by every font, which Wrap edits in
 * place before Render draws it.
 */
#include "engine/helpers/font.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/helpers/loaded_block.h"

namespace {

// Description line buffer size with its terminator, so ReadLine keeps at most 255 characters of a
// line.
const int kLineSize = 256;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Reassigned by every Construct.
Engine* Font::engine = nullptr;
// Each Printf or PrintfWrapped call overwrites what the previous call left here.
char Font::buffer[1024];

// A font that cannot be made for want of memory is the empty font of a description that cannot
// be read: no bitmap and no glyphs.
Font::Font(const char* filename, bool mipmap) {
    try {
        Construct(filename, mipmap);
    } catch (...) {
        // Releases whatever glyphs and bitmap Construct made before the allocation failed.
        FreeParts();
        height = 0.0f;
    }
}

void Font::FreeParts() {
    // Pointers are nulled so FreeParts leaves no dangling glyph if it is called again.
    for (Sprite*& g : glyphs) {
        delete g;
        g = nullptr;
    }
    if (texture) engine->Texture_Free(texture);
    texture = 0;
}

void Font::Construct(const char* filename, bool mipmap) {
    engine = CreateEngine(ENGINE_VERSION);
    texture = 0;
    // Every slot starts null and zero, so codes that no Char line names have no glyph.
    for (int i = 0; i < 256; i++) {
        glyphs[i] = nullptr;
        pre[i] = 0.0f;
        post[i] = 0.0f;
    }
    height = 0.0f;
    scale = 1.0f;
    proportion = 1.0f;
    rotation = 0.0f;
    tracking = 0.0f;
    spacing = 1.0f;
    colour = 0xFFFFFFFF;
    z = 0.5f;
    blend = BLENDMODE_DEFAULT;
    // A null filename gives an empty font that still carries these defaults.
    if (!filename) return;

    // The loaded block, held in the ledger and ended by a zero, is read in place.
    LoadedBlock desc(engine, filename);
    // An unreadable file also gives an empty font; the LoadedBlock frees the block on every return
    // path.
    if (!desc.get()) return;

    char line[kLineSize];
    const char* p = ReadLine(desc.text(), line);
    // The whole first line must equal the header exactly.
    if (!p || std::strcmp(line, kHeader) != 0) {
        engine->System_Log("Font %s has incorrect format.", filename);
        return;
    }
    // Lines that start with neither word are ignored, and blank lines never arrive because
    // ReadLine skips runs of CR and LF.
    while ((p = ReadLine(p, line)) != nullptr) {
        if (!std::strncmp(line, "Bitmap", 6)) {
            if (!ParseBitmapLine(line, filename, mipmap)) break;
        } else if (!std::strncmp(line, "Char", 4)) {
            ParseCharLine(line);
        }
    }
}

Font::~Font() {
    FreeParts();
    engine->System_Release();
}

const char* Font::ReadLine(const char* text, char* line) {
    if (!text || !*text) return nullptr;
    int n = 0;
    while (*text && *text != '\n' && *text != '\r') {
        if (n < kLineSize - 1) line[n++] = *text;  // longer lines are cut
        text++;
    }
    line[n] = 0;
    while (*text == '\n' || *text == '\r') text++;
    // The result may point at the terminator; the next call then returns null.
    return text;
}

bool Font::BitmapPath(const char* line, const char* filename, char* path) {
    char name[kLineSize];
    // %255s stops at whitespace, so a bitmap name cannot contain spaces.
    if (std::sscanf(line, "Bitmap = %255s", name) != 1) return false;
    const char* slash = std::strrchr(filename, '\\');
    if (!slash) slash = std::strrchr(filename, '/');
    // The directory part runs through the last backslash, or else the last slash. For example,
    // "fonts/a.fnt" with name "a.png" gives "fonts/a.png".
    size_t dirLen = slash ? static_cast<size_t>(slash - filename + 1) : 0;
    std::snprintf(path, kPathSize, "%.*s%s", static_cast<int>(dirLen < kPathSize ? dirLen : kPathSize - 1), filename,
                  name);
    return true;
}

// Returns false when the bitmap cannot be loaded: reading stops there.
bool Font::ParseBitmapLine(const char* line, const char* filename, bool mipmap) {
    char path[kPathSize];
    // A malformed Bitmap line is skipped and reading goes on.
    if (!BitmapPath(line, filename, path)) return true;
    // One bitmap per font: its glyphs keep it, and the font frees it.
    if (texture) return true;
    texture = engine->Texture_Load(path, 0, mipmap);
    return texture != 0;
}

void Font::ParseCharLine(const char* line) {
    const char* p = std::strchr(line, '=');
    if (!p) return;
    p++;
    while (*p == ' ') p++;

    int code = 0;
    // Quoted form: the byte after the quote is the code, and the closing quote is skipped when it
    // is there.
    if (*p == '"') {
        if (!p[1]) return;
        code = static_cast<unsigned char>(p[1]);
        p += p[2] ? 3 : 2;
    } else {
        int d;
        // Hex form: "41" gives 65. Accumulation stops once the code reaches 256, so a long run of
        // digits cannot overflow, and such a code is rejected below.
        while ((d = HexDigit(*p)) >= 0) {
            if (code < 256) code = code * 16 + d;
            p++;
        }
        if (code >= 256) return;
    }

    int x, y, w, h, a, c;
    // Spaces in the format match any whitespace, including none, so "41,0,0,8,12,1,1" parses.
    if (std::sscanf(p, " , %d , %d , %d , %d , %d , %d", &x, &y, &w, &h, &a, &c) != 6) return;

    // A code defined twice keeps only its last Char line. Each sprite takes the texture current
    // when its line is read.
    delete glyphs[code];
    glyphs[code] = new Sprite(texture, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                              static_cast<float>(h));
    pre[code] = static_cast<float>(a);
    post[code] = static_cast<float>(c);
    // The font's height is that of its tallest glyph.
    if (static_cast<float>(h) > height) height = static_cast<float>(h);
}

int Font::GlyphCode(unsigned char c) const {
    if (glyphs[c]) return c;
    if (glyphs['?']) return '?';
    return -1;
}

float Font::TextWidth(const char* text, bool multiline) const {
    if (!text) return 0.0f;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    float best = 0.0f;
    bool first = true;
    for (;;) {
        float w = 0.0f;
        while (*p && *p != '\n') {
            int g = GlyphCode(*p);
            // A glyph advances by its width, pre, post and tracking, the same sum Render steps by.
            if (g >= 0) w += glyphs[g]->GetWidth() + pre[g] + post[g] + tracking;
            p++;
        }
        if (first || w > best) best = w;
        first = false;
        // In single-line mode the measure stops at the first newline.
        if (!multiline || !*p) break;
        while (*p == '\n' || *p == '\r') p++;
        // Trailing newlines add no empty line.
        if (!*p) break;
    }
    return best * scale * proportion;
}

void Font::Render(float x, float y, int align, const char* text) {
    if (!text) return;
    // Only the horizontal bits apply here; PrintfWrapped handles vertical placement.
    int ha = align & ALIGN_HORZMASK;
    float s = scale * proportion;
    auto lineStart = [&](const char* rest) {
        if (ha == ALIGN_RIGHT) return x - TextWidth(rest, false);
        // Centering truncates half the width: x=100 with a width of 51 starts at 75.
        if (ha == ALIGN_CENTER) return x - std::trunc(TextWidth(rest, false) / 2);
        return x;
    };

    float cx = lineStart(text);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == '\n') {
            // The line step uses scale but not proportion, and it is truncated to whole units.
            y += std::trunc(height * scale * spacing);
            // Each line is aligned on its own, measured up to the next newline.
            cx = lineStart(reinterpret_cast<const char*>(p + 1));
            continue;
        }
        int g = GlyphCode(*p);
        if (g < 0) continue;
        // The pre offset shifts the glyph, and the advance below continues from that shifted
        // position.
        float gx = cx + pre[g] * s;
        glyphs[g]->RenderTransformed(gx, y, rotation, s, scale);
        cx = gx + (glyphs[g]->GetWidth() + post[g] + tracking) * s;
    }
}

void Font::Printf(float x, float y, int align, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // Output beyond 1023 characters is cut.
    std::vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    buffer[sizeof(buffer) - 1] = 0;
    Render(x, y, align, buffer);
}

void Font::Wrap(float w) {
    // Each pass takes the next word ending at a space, a newline or the end of the text, and
    // measures the current line through that word.
    char* lineStart = buffer;
    char* p = buffer;
    for (;;) {
        char* wordStart = p;
        char* q = p;
        while (*q && *q != ' ' && *q != '\n') q++;

        char sep = *q;
        *q = 0;
        // The word's end is terminated for a moment so the measure stops there, and the byte is
        // then restored.
        float width = TextWidth(lineStart, true);
        *q = sep;
        if (width > w) {
            // When the line is too wide, the space before the word becomes a newline. For example,
            // if "ab cd" fits but "ab cd ef" does not, "ef" starts the next line. A lone word that
            // is too wide stays put, and the space after it breaks the line.
            if (wordStart > lineStart) {
                wordStart[-1] = '\n';
                lineStart = wordStart;
            } else if (sep == ' ') {
                *q = '\n';
            }
        }

        // A newline, whether written or already there, starts a fresh line to measure.
        if (*q == '\n') {
            lineStart = q + 1;
            p = q + 1;
        } else if (*q == ' ') {
            p = q + 1;
        } else {
            break;
        }
    }
}

void Font::PrintfWrapped(float x, float y, float w, float h, int align, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    buffer[sizeof(buffer) - 1] = 0;

    Wrap(w);
    // Lines are counted after wrapping.
    int lines = 1;
    for (const char* p = buffer; *p; p++)
        if (*p == '\n') lines++;

    float blockHeight = height * spacing * scale * static_cast<float>(lines);
    float bx = x, by = y;
    // Render right-aligns or centres on bx, so bx is the box's right edge or its middle.
    if ((align & ALIGN_HORZMASK) == ALIGN_RIGHT) bx = x + w;
    if ((align & ALIGN_HORZMASK) == ALIGN_CENTER) bx = x + std::trunc(w / 2);
    if ((align & ALIGN_VERTMASK) == ALIGN_BOTTOM) by = y + h - blockHeight;
    // For example, h=100 with a block height of 40 places the block at y+30.
    if ((align & ALIGN_VERTMASK) == ALIGN_MIDDLE) by = y + std::trunc((h - blockHeight) / 2);
    Render(bx, by, align, buffer);
}

// The colour is stored and also applied to every glyph that exists.
void Font::SetColor(DWORD col) {
    colour = col;
    for (Sprite* g : glyphs)
        if (g) g->SetColor(col, -1);
}

void Font::SetZ(float nz) {
    z = nz;
    for (Sprite* g : glyphs)
        if (g) g->SetZ(nz, -1);
}

void Font::SetBlendMode(int b) {
    blend = b;
    for (Sprite* g : glyphs)
        if (g) g->SetBlendMode(b);
}
