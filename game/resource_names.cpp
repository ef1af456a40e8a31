/*
 * Checks the game's fixed resource names against a resource manager, using one table that groups
 * the names by resource list and kind. FindUndeclaredResource reports the first name the manager
 * cannot find, and FindUnusableResource reports the first sprite with no texture or a text font
 * that cannot draw, writing a message into the caller's buffer. Both walk the groups in table
 * order and stop at the first problem. FontCause rereads a font's description to explain why it
 * has no bitmap.
 */
#include "game/resource_names.h"

#include <cstdio>
#include <cstring>

#include "engine/helpers/font.h"
#include "engine/helpers/loaded_block.h"
#include "engine/helpers/res_font.h"
#include "engine/helpers/res_sprite.h"
#include "engine/helpers/resource_manager.h"
#include "game/globals.h"

namespace {

// count must equal the length of names, since the loops index names up to count without any other
// bound.
struct NameGroup {
    int list;  // RES_LIST_*
    const char* kind;
    const char* const* names;  // null entries are skipped
    int count;
};

const char* const kScreen[] = {SPRITE_TITLE, SPRITE_TITLE_OVERLAY, SPRITE_LEFT_ARROW, SPRITE_START_LABEL,
                               SPRITE_CITY_LABEL};
const char* const kCues[] = {SOUND_GOOD, SOUND_BAD, SOUND_CLICK};
// The literal counts (5 for kScreen, 3 for kCues, 2 for the wagon, 1 for single names) must track
// the arrays they point to.
const NameGroup kGroups[] = {
    {RES_LIST_SPRITE, "sprite", kScreen, 5},
    {RES_LIST_SPRITE, "sprite", SPRITE_FEATURES, FEATURE_SPRITE_COUNT},
    {RES_LIST_SPRITE, "sprite", SPRITE_PORTRAITS, PORTRAIT_COUNT},
    {RES_LIST_SPRITE, "sprite", &SPRITE_DEAD, 1},
    {RES_LIST_SPRITE, "sprite", SPRITE_WAGON, 2},
    {RES_LIST_FONT, "font", &FONT_TEXT, 1},
    {RES_LIST_SOUND, "sound", kCues, 3},
    {RES_LIST_SOUND, "sound", SOUND_GRUNTS, GRUNT_COUNT},
    {RES_LIST_SOUND, "sound", SOUND_HITS, HIT_COUNT},
};

// Why the font described by file has no bitmap. The engine's own error when the description or
// the bitmap it names cannot be read or made into a texture (the bitmap is tried once more for
// it), else what is wrong with the description, as the font reads it.
void FontCause(const char* file, char* text, size_t size) {
    // The block ends with a zero: the description is read in place, and given back on return.
    LoadedBlock desc(g_Engine, file);
    // A description or bitmap that cannot be read leaves only the engine's own error to report.
    if (!desc.get()) {
        snprintf(text, size, "%s", g_Engine->System_GetErrorMessage());
        return;
    }

    char line[256];
    const char* p = Font::ReadLine(desc.text(), line);
    // The first line must be the font header; anything else is reported as a format error.
    if (!p || std::strcmp(line, Font::kHeader) != 0) {
        snprintf(text, size, "Font %s has incorrect format.", file);
        return;
    }
    char path[Font::kPathSize];
    // Lines that name no bitmap are skipped; the first one that does decides the message. If its
    // texture loads now, it is freed at once and texture creation is blamed.
    while ((p = Font::ReadLine(p, line)) != nullptr) {
        if (!Font::BitmapPath(line, file, path)) continue;
        if (TextureHandle tex = g_Engine->Texture_Load(path, 0, false)) {
            g_Engine->Texture_Free(tex);
            snprintf(text, size, "Can't create texture: %s", path);
        } else {
            snprintf(text, size, "%s", g_Engine->System_GetErrorMessage());
        }
        return;
    }
    snprintf(text, size, "Font %s names no bitmap", file);
}

}  // namespace

// On false, *kind and *name are left unchanged; on true, they point into the static table.
bool FindUndeclaredResource(ResourceManager* rm, const char** kind, const char** name) {
    for (const NameGroup& g : kGroups)
        for (int i = 0; i < g.count; ++i)
            if (g.names[i] && !rm->FindResource(g.list, g.names[i])) {
                *kind = g.kind;
                *name = g.names[i];
                return true;
            }
    return false;
}

bool FindUnusableResource(ResourceManager* rm, char* text, size_t size) {
    for (const NameGroup& g : kGroups) {
        if (g.list != RES_LIST_SPRITE) continue;
        for (int i = 0; i < g.count; ++i) {
            if (!g.names[i]) continue;
            // A sprite counts as usable only if it exists and has a texture; otherwise its record
            // tells an empty texture name from one that cannot be found.
            Sprite* sprite = rm->GetSprite(g.names[i]);
            if (sprite && sprite->quad.tex) continue;
            auto* rec = static_cast<SpriteRecord*>(rm->FindResource(RES_LIST_SPRITE, g.names[i]));
            if (!rec || !rec->texname[0])
                snprintf(text, size, "Sprite '%s' names no texture in %s", g.names[i], RESOURCE_SCRIPT);
            else
                snprintf(text, size, "Can't find texture '%s' in %s", rec->texname, RESOURCE_SCRIPT);
            return true;
        }
    }

    auto* rec = static_cast<FontRecord*>(rm->FindResource(RES_LIST_FONT, FONT_TEXT));
    Font* font = rm->GetFont(FONT_TEXT);
    if (!rec || !font) {
        snprintf(text, size, "Can't find font '%s' in %s", FONT_TEXT, RESOURCE_SCRIPT);
        return true;
    }
    if (!font->texture) {
        FontCause(rec->filename, text, size);
        return true;
    }
    // Each printable ASCII character from ' ' (32) to '~' (126) needs a glyph; the lowest missing
    // one is reported.
    for (int c = ' '; c <= '~'; ++c)
        if (!font->GetSprite(static_cast<unsigned char>(c))) {
            snprintf(text, size, "Font %s has no character '%c'", rec->filename, c);
            return true;
        }
    return false;
}
