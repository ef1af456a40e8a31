/*
 * Reads resource scripts into per-type record lists and hands out resources by name. The
 * constructor builds one name index per list, then LoadScript parses the script and every script
 * it includes. ParseScript reads each command, resolves an optional base record, and passes the
 * block to that type's parser in blockParsers, which registers the record through AddResource.
 * Records live in a newest-first linked list per type and in that type's index, and FindResource
 * looks only in the index. Getters return a declared record's resource through its Get; the file
 * kinds otherwise load the named file and register a new record.
 */
#include "engine/helpers/resource_manager.h"

#include <cstring>
#include <vector>

#include "engine/helpers/animation.h"
#include "engine/helpers/loaded_block.h"
#include "engine/helpers/res_animation.h"
#include "engine/helpers/res_distortion.h"
#include "engine/helpers/res_file.h"
#include "engine/helpers/res_font.h"
#include "engine/helpers/res_music.h"
#include "engine/helpers/res_parse.h"
#include "engine/helpers/res_particle.h"
#include "engine/helpers/res_script.h"
#include "engine/helpers/res_sound.h"
#include "engine/helpers/res_sprite.h"
#include "engine/helpers/res_stream.h"
#include "engine/helpers/res_stringtable.h"
#include "engine/helpers/res_target.h"
#include "engine/helpers/res_texture.h"
#include "engine/helpers/script_tokenizer.h"
#include "engine/helpers/string_table.h"

// Reassigned by each manager's constructor.
Engine* ResourceManager::engine = 0;

namespace {

// Arguments: the manager, the tokenizer at the block's '{', the record name, and the base name or
// null.
typedef void (*BlockParser)(ResourceManager*, ScriptTokenizer*, const char*, const char*);

// Block parsers by list index (0, the scripts, has none).
const BlockParser blockParsers[RES_LIST_COUNT] = {
    0,
    FileRecord::Parse,
    TextureRecord::Parse,
    SoundRecord::Parse,
    MusicRecord::Parse,
    StreamRecord::Parse,
    TargetRecord::Parse,
    SpriteRecord::Parse,
    AnimationRecord::Parse,
    FontRecord::Parse,
    ParticleRecord::Parse,
    DistortionRecord::Parse,
    StringTableRecord::Parse,
};

// Command words and parameter words each occupy one contiguous range of token codes.
bool IsCommand(int code) { return code >= TOKEN_FIRST_COMMAND && code <= TOKEN_LAST_COMMAND; }
bool IsParameter(int code) { return code >= TOKEN_FIRST_PARAM && code <= TOKEN_LAST_PARAM; }

// After a statement error: skip to the next command word or the end and leave it to be read again.
void SkipStatement(ScriptTokenizer* tz) {
    // The scan starts at the current token, so a command already read is not consumed. PutBack
    // then lets the next GetToken return it again.
    int code = tz->TokenCode();
    while (!IsCommand(code) && code != TOKEN_END) code = tz->GetToken();
    tz->PutBack();
}

// A getter's name that cannot be a record name is refused.
bool NameFits(Engine* engine, const char* name) {
    if (!name) return false;
    // strnlen reads at most RESOURCE_NAME_MAX+1 bytes, so an unterminated or huge name costs no
    // more than that.
    if (strnlen(name, RESOURCE_NAME_MAX + 1) <= RESOURCE_NAME_MAX) return true;
    // The log shows only the first 32 characters.
    engine->System_Log("Resource name '%.*s...' is longer than %d characters.", 32, name, RESOURCE_NAME_MAX);
    return false;
}

}  // namespace

// An allocation that fails in an entry point gives its failure result (false, 0 or null); one
// that fails while a script loads leaves the manager as a script that cannot be read.
ResourceManager::ResourceManager(const char* scriptname) {
    engine = CreateEngine(ENGINE_VERSION);
    // All lists start empty before anything can throw, so RemoveAll in the destructor is sound
    // after a failed constructor.
    for (int i = 0; i < RES_LIST_COUNT; i++) res[i] = 0;
    scriptUnread = false;
    try {
        for (int i = 0; i < RES_LIST_COUNT; i++)
            index.emplace_back(0, platform::KeyedNameHash(), NameEqual{&namesCompared});
    } catch (...) {
        // Without its index the manager takes nothing (Indexed): as a script that cannot be read.
        index.clear();
        scriptUnread = true;
        return;
    }
    LoadScript(scriptname);
}

ResourceManager::~ResourceManager() {
    RemoveAll();
    engine->System_Release();
}

void ResourceManager::LoadScript(const char* scriptname) try {
    // Without an index nothing can be registered, so the script counts as unread.
    scriptUnread = !Indexed();
    if (!scriptname || scriptUnread) return;
    // Passing no parent marks this as the top-level script, whose absence sets scriptUnread in
    // OpenScript.
    ParseScript(0, scriptname);
    // Script records serve only to refuse a repeated include during parsing. The index is cleared
    // before the records are deleted, because its keys view the records' own name storage.
    index[RES_LIST_SCRIPT].clear();
    while (ResourceRecord* rec = res[RES_LIST_SCRIPT]) {
        res[RES_LIST_SCRIPT] = rec->next;
        rec->Free();
        delete rec;
    }
} catch (...) {
    // As a script that cannot be read: nothing declared, and LoadGroup gives false.
    RemoveAll();
    scriptUnread = true;
}

void ResourceManager::ReplaceScript(const char* scriptname) {
    // Records that getters added on demand go too, not only declared ones.
    RemoveAll();
    LoadScript(scriptname);
}

void ResourceManager::RemoveAll() {
    for (int i = 0; i < RES_LIST_COUNT; i++) {
        // The guard covers a manager whose index vector was left empty by the constructor.
        if (Indexed()) index[i].clear();
        while (ResourceRecord* rec = res[i]) {
            res[i] = rec->next;
            rec->Free();
            delete rec;
        }
    }
}

bool ResourceManager::LoadGroup(int group) try {
    // Nothing the script declares can be loaded.
    if (scriptUnread) return false;
    bool ok = true;
    for (int i = 0; i < RES_LIST_COUNT; i++) {
        for (ResourceRecord* rec = res[i]; rec; rec = rec->next) {
            // Group 0 selects every record.
            if (group && rec->resgroup != group) continue;
            // After the first failure no further records are loaded. For example, with records A,
            // B and C, if B fails then C is skipped and the result is false.
            if (ok) ok = rec->Get(this) != 0;
        }
    }
    return ok;
} catch (...) {
    return false;
}

void ResourceManager::FreeGroup(int group) try {
    for (int i = 0; i < RES_LIST_COUNT; i++) {
        for (ResourceRecord* rec = res[i]; rec; rec = rec->next) {
            // Freed records stay declared and can be loaded again.
            if (!group || rec->resgroup == group) rec->Free();
        }
    }
} catch (...) {
}

void ResourceManager::AddResource(int type, ResourceRecord* record) {
    // The new record becomes the list head, and an index entry with the same name now points at
    // it.
    record->next = res[type];
    res[type] = record;
    // The key views the record's own name buffer, so the record must outlive its index entry.
    if (Indexed()) index[type][std::string_view(record->name)] = record;
}

ResourceRecord* ResourceManager::FindResource(int type, const char* name) {
    // A null name, an out-of-range type or a missing index finds nothing.
    if (!name || type < 0 || type >= RES_LIST_COUNT || !Indexed()) return 0;
    auto found = index[type].find(std::string_view(name));
    return found == index[type].end() ? 0 : found->second;
}

bool ResourceManager::OpenScript(ScriptTokenizer* parent, const char* scriptname, OpenedScript* opened) {
    if (!scriptname) return false;

    // Only included scripts are checked. Since each script is registered once per parse, an
    // include cycle stops at its second visit.
    if (parent && FindResource(RES_LIST_SCRIPT, scriptname)) {
        parent->Error("Script ", " already has been parsed.");
        return false;
    }

    // The record is made before the load and deleted if the load fails.
    ScriptRecord* rec = new ScriptRecord();
    LoadedBlock data(engine, scriptname);
    if (!data.get()) {
        if (parent) {
            parent->Error("Script ", " not found.");
        } else {
            engine->System_Log("Script '%s' not found.", scriptname);
            // A missing top-level script leaves the manager unreadable, so LoadGroup returns
            // false.
            scriptUnread = true;
        }
        delete rec;
        return false;
    }

    // Registering the script here is what lets a later include of the same name be refused.
    CopyResourceName(rec->name, scriptname);
    AddResource(RES_LIST_SCRIPT, rec);

    // The loaded block, held in the ledger and ended by a zero, is the tokenizer's text.
    opened->tz = new ScriptTokenizer(rec->name, data.text());
    // The block is released only after the tokenizer exists, so a failing allocation still frees
    // it through the LoadedBlock. From here the open entry owns it, and ParseScript frees it.
    opened->text = data.release();
    return true;
}

void ResourceManager::ParseScript(ScriptTokenizer* parent, const char* scriptname) {
    // Included scripts are parsed from a stack of open scripts rather than by recursion, so a
    // long chain of includes cannot exhaust the call stack. An include is parsed at once; its
    // includer goes on where it stood when the included script ends.
    std::vector<OpenedScript> open(1);
    // The scripts still open when an allocation fails are let go (their tokenizers hold engine
    // references).
    struct CloseAll {
        std::vector<OpenedScript>& open;
        ~CloseAll() {
            for (OpenedScript& s : open) {
                delete s.tz;
                engine->Resource_Free(s.text);
            }
        }
    } closeAll{open};
    if (!OpenScript(parent, scriptname, &open.back())) return;

    while (!open.empty()) {
        ScriptTokenizer* tz = open.back().tz;
        int code = tz->GetToken();
        // A finished script is freed and popped, so closeAll never sees it twice; its includer
        // resumes next.
        if (code == TOKEN_END) {
            delete tz;
            engine->Resource_Free(open.back().text);
            open.pop_back();
            continue;
        }
        if (code == CMD_INCLUDE) {
            // The token after the include command is the script name.
            tz->GetToken();
            char included[TOKEN_MAX_TEXT + 1];
            strcpy(included, tz->TokenText());
            OpenedScript next;
            // A successfully opened include goes on top of the stack and is read before the rest
            // of its includer. Failures were already reported.
            if (OpenScript(tz, included, &next)) {
                try {
                    open.push_back(next);
                } catch (...) {
                    // The new script is not yet on the stack, so closeAll cannot free it; it is
                    // freed here before the failure goes on to LoadScript.
                    delete next.tz;
                    engine->Resource_Free(next.text);
                    throw;
                }
            }
            continue;
        }
        if (!IsCommand(code)) {
            tz->Error("Unrecognized resource specificator ", ".");
            SkipStatement(tz);
            continue;
        }

        // Each command selects its list, and so its parser, by its offset from CMD_INCLUDE.
        int type = code - CMD_INCLUDE;
        tz->GetToken();
        // Names must be unique within a type; the same name may be used by another type.
        if (FindResource(type, tz->TokenText())) {
            tz->Error("Resource ", " of the same type already has been defined.");
            SkipStatement(tz);
            continue;
        }
        // A cut name is still used, in its cut form.
        if (tz->TokenCut()) tz->Error("Resource name ", " is cut to 127 characters.");
        char name[RESOURCE_NAME_MAX + 1];
        char basename[RESOURCE_NAME_MAX + 1];
        strcpy(name, tz->TokenText());
        basename[0] = 0;
        bool hasBase = false;

        if (tz->GetToken() == TOKEN_COLON) {
            tz->GetToken();
            // A base must be an already defined record of the same type. An unknown base is
            // reported and the block is still read without one.
            if (FindResource(type, tz->TokenText())) {
                strcpy(basename, tz->TokenText());
                hasBase = true;
            } else
                tz->Error("Base resource ", " is not defined.");
            // Moves past the base name to the token that should be '{'.
            tz->GetToken();
        }

        if (tz->TokenCode() == TOKEN_LBRACE) {
            // No base is passed as null, so that a record named "" is never taken as one.
            blockParsers[type](this, tz, name, hasBase ? basename : 0);
        } else {
            tz->Error("Illegal resource syntax, ", " found; '{' expected.");
            SkipStatement(tz);
        }
    }
}

// With ignore false, this returns true when a parameter token is current and false when the block
// ends. With ignore true, it follows an unsupported parameter: that token is put back, reported
// and skipped with its values, and the next parameter, '}' or command is put back for the
// following ignore-false call.
bool ResourceManager::NextParameter(ScriptTokenizer* tz, bool ignore) {
    bool reject = ignore;
    if (ignore) tz->PutBack();
    for (;;) {
        int code = tz->GetToken();
        if (code == TOKEN_RBRACE) {
            // In ignore mode the '}' is left for the next normal call to consume, and that call
            // ends the block.
            if (ignore) {
                tz->PutBack();
                return true;
            }
            return false;
        }
        // A command or the end means the block was never closed. The token is put back so
        // ParseScript reads it as the next statement.
        if (IsCommand(code) || code == TOKEN_END) {
            tz->PutBack();
            if (ignore) return true;
            tz->Error("'}' missed, ", " encountered.");
            return false;
        }
        if (!reject) {
            if (ignore) tz->PutBack();
            return true;
        }
        reject = false;
        tz->Error("Unsupported resource parameter ", ".");
        // Skips the unsupported parameter's value tokens.
        do {
            code = tz->GetToken();
        } while (!IsParameter(code) && !IsCommand(code) && code != TOKEN_RBRACE && code != TOKEN_END);
        tz->PutBack();
    }
}

// Reads a list started by '=' and continued by ','. Each value sets or clears one bit of the
// caller's starting mode. For example, BLEND_COLORADD then BLEND_NOZWRITE sets BLENDMODE_COLORADD
// and clears BLENDMODE_ZWRITE. Unsupported values are reported and the list goes on.
void ResourceManager::ParseBlendList(ScriptTokenizer* tz, int* blend) {
    for (;;) {
        int code = tz->GetToken();
        if (code != TOKEN_EQUAL && code != TOKEN_COMMA) break;
        switch (tz->GetToken()) {
        case BLEND_COLORMUL: *blend &= ~BLENDMODE_COLORADD; break;
        case BLEND_COLORADD: *blend |= BLENDMODE_COLORADD; break;
        case BLEND_ALPHABLEND: *blend |= BLENDMODE_ALPHABLEND; break;
        case BLEND_ALPHAADD: *blend &= ~BLENDMODE_ALPHABLEND; break;
        case BLEND_ZWRITE: *blend |= BLENDMODE_ZWRITE; break;
        case BLEND_NOZWRITE: *blend &= ~BLENDMODE_ZWRITE; break;
        default: tz->Error("Unsupported value ", "."); break;
        }
    }
    // The token that ended the list is put back for the caller.
    tz->PutBack();
}

// Same scheme as ParseBlendList, applied to animation mode bits.
void ResourceManager::ParseModeList(ScriptTokenizer* tz, int* mode) {
    for (;;) {
        int code = tz->GetToken();
        if (code != TOKEN_EQUAL && code != TOKEN_COMMA) break;
        switch (tz->GetToken()) {
        case MODE_FORWARD: *mode &= ~ANIM_REVERSE; break;
        case MODE_REVERSE: *mode |= ANIM_REVERSE; break;
        case MODE_PINGPONG: *mode |= ANIM_PINGPONG; break;
        case MODE_NOPINGPONG: *mode &= ~ANIM_PINGPONG; break;
        case MODE_LOOP: *mode |= ANIM_LOOP; break;
        case MODE_NOLOOP: *mode &= ~ANIM_LOOP; break;
        default: tz->Error("Unsupported value ", "."); break;
        }
    }
    tz->PutBack();
}

// The block of the kinds with only "filename" and "resgroup": "Resource", "Sound", "Stream",
// "StringTable".
void ResourceManager::ParseFileBlock(ScriptTokenizer* tz, const char* name, const char* basename,
                                     ResourceRecord* record, int type) {
    char* filename = 0;
    // A null basename finds nothing, so the record keeps its defaults.
    ResourceRecord* base = FindResource(type, basename);
    switch (type) {
    case RES_LIST_RESOURCE: {
        FileRecord* r = static_cast<FileRecord*>(record);
        // The base is copied whole, including its name and handle, which are reset below.
        if (base) *r = *static_cast<FileRecord*>(base);
        filename = r->filename;
        break;
    }
    case RES_LIST_SOUND: {
        SoundRecord* r = static_cast<SoundRecord*>(record);
        if (base) *r = *static_cast<SoundRecord*>(base);
        filename = r->filename;
        break;
    }
    case RES_LIST_STREAM: {
        StreamRecord* r = static_cast<StreamRecord*>(record);
        if (base) *r = *static_cast<StreamRecord*>(base);
        filename = r->filename;
        break;
    }
    case RES_LIST_STRINGTABLE: {
        StringTableRecord* r = static_cast<StringTableRecord*>(record);
        if (base) *r = *static_cast<StringTableRecord*>(base);
        filename = r->filename;
        break;
    }
    default:
        // For any other type the record is deleted and nothing is registered.
        delete record;
        return;
    }
    // The copy starts unloaded rather than sharing the base's handle.
    record->handle = 0;
    CopyResourceName(record->name, name);

    while (NextParameter(tz, false)) {
        switch (tz->TokenCode()) {
        // ParamName writes into the record's filename field through this pointer.
        case PAR_FILENAME: ParamName(tz, filename); break;
        case PAR_RESGROUP: record->resgroup = ParamInt(tz); break;
        default:
            NextParameter(tz, true);
            break;
        }
    }
    // The record is registered only after its whole block is read.
    AddResource(type, record);
}

void* ResourceManager::GetResource(const char* name, int resgroup) try {
    // A declared record takes precedence over a file of the same name.
    if (ResourceRecord* rec = FindResource(RES_LIST_RESOURCE, name)) return (void*)rec->Get(this);
    // The name must fit, because it is copied into the record's name and filename with strcpy.
    if (!NameFits(engine, name)) return 0;
    void* data = engine->Resource_Load(name);
    // Otherwise the file is loaded directly and registered under its own name in resgroup, so
    // later calls find the record.
    if (!data) return 0;
    FileRecord* rec = new FileRecord();
    strcpy(rec->name, name);
    strcpy(rec->filename, name);
    rec->resgroup = resgroup;
    rec->handle = (ResourceValue)data;
    AddResource(RES_LIST_RESOURCE, rec);
    return data;
} catch (...) {
    return 0;
}

// Same scheme as GetResource, for textures loaded without mipmaps.
TextureHandle ResourceManager::GetTexture(const char* name, int resgroup) try {
    if (ResourceRecord* rec = FindResource(RES_LIST_TEXTURE, name)) return (TextureHandle)rec->Get(this);
    if (!NameFits(engine, name)) return 0;
    TextureHandle tex = engine->Texture_Load(name, 0, false);
    if (!tex) return 0;
    TextureRecord* rec = new TextureRecord();
    strcpy(rec->name, name);
    strcpy(rec->filename, name);
    rec->resgroup = resgroup;
    rec->handle = (ResourceValue)tex;
    AddResource(RES_LIST_TEXTURE, rec);
    return tex;
} catch (...) {
    return 0;
}

EffectHandle ResourceManager::GetSound(const char* name, int resgroup) try {
    if (ResourceRecord* rec = FindResource(RES_LIST_SOUND, name)) return (EffectHandle)rec->Get(this);
    if (!NameFits(engine, name)) return 0;
    EffectHandle eff = engine->Effect_Load(name, 0);
    if (!eff) return 0;
    SoundRecord* rec = new SoundRecord();
    strcpy(rec->name, name);
    strcpy(rec->filename, name);
    rec->resgroup = resgroup;
    rec->handle = eff;
    AddResource(RES_LIST_SOUND, rec);
    return eff;
} catch (...) {
    return 0;
}

MusicHandle ResourceManager::GetMusic(const char* name, int resgroup) try {
    if (ResourceRecord* rec = FindResource(RES_LIST_MUSIC, name)) return (MusicHandle)rec->Get(this);
    if (!NameFits(engine, name)) return 0;
    MusicHandle mus = engine->Music_Load(name, 0);
    if (!mus) return 0;
    MusicRecord* rec = new MusicRecord();
    strcpy(rec->name, name);
    strcpy(rec->filename, name);
    rec->resgroup = resgroup;
    // A music record registered on demand gets an amplify of 50.
    rec->amplify = 50;
    rec->handle = mus;
    AddResource(RES_LIST_MUSIC, rec);
    return mus;
} catch (...) {
    return 0;
}

StreamHandle ResourceManager::GetStream(const char* name, int resgroup) try {
    if (ResourceRecord* rec = FindResource(RES_LIST_STREAM, name)) return (StreamHandle)rec->Get(this);
    if (!NameFits(engine, name)) return 0;
    StreamHandle str = engine->Stream_Load(name, 0);
    if (!str) return 0;
    StreamRecord* rec = new StreamRecord();
    strcpy(rec->name, name);
    strcpy(rec->filename, name);
    rec->resgroup = resgroup;
    rec->handle = str;
    AddResource(RES_LIST_STREAM, rec);
    return str;
} catch (...) {
    return 0;
}

TargetHandle ResourceManager::GetTarget(const char* name) try {
    // Targets come only from the script; there is no file fallback, and the same holds for the
    // getters that follow.
    ResourceRecord* rec = FindResource(RES_LIST_TARGET, name);
    return rec ? (TargetHandle)rec->Get(this) : 0;
} catch (...) {
    return 0;
}

Sprite* ResourceManager::GetSprite(const char* name) try {
    ResourceRecord* rec = FindResource(RES_LIST_SPRITE, name);
    return rec ? (Sprite*)rec->Get(this) : 0;
} catch (...) {
    return 0;
}

Animation* ResourceManager::GetAnimation(const char* name) try {
    ResourceRecord* rec = FindResource(RES_LIST_ANIMATION, name);
    return rec ? (Animation*)rec->Get(this) : 0;
} catch (...) {
    return 0;
}

Font* ResourceManager::GetFont(const char* name) try {
    ResourceRecord* rec = FindResource(RES_LIST_FONT, name);
    return rec ? (Font*)rec->Get(this) : 0;
} catch (...) {
    return 0;
}

ParticleSystem* ResourceManager::GetParticleSystem(const char* name) try {
    ResourceRecord* rec = FindResource(RES_LIST_PARTICLE, name);
    return rec ? (ParticleSystem*)rec->Get(this) : 0;
} catch (...) {
    return 0;
}

DistortionMesh* ResourceManager::GetDistortionMesh(const char* name) try {
    ResourceRecord* rec = FindResource(RES_LIST_DISTORTION, name);
    return rec ? (DistortionMesh*)rec->Get(this) : 0;
} catch (...) {
    return 0;
}

StringTable* ResourceManager::GetStringTable(const char* name, int resgroup) try {
    if (ResourceRecord* rec = FindResource(RES_LIST_STRINGTABLE, name)) return (StringTable*)rec->Get(this);
    if (!NameFits(engine, name)) return 0;
    // The table is made from the named file and registered like the file kinds.
    StringTable* table = new StringTable(name);
    StringTableRecord* rec = new StringTableRecord();
    strcpy(rec->name, name);
    strcpy(rec->filename, name);
    rec->resgroup = resgroup;
    rec->handle = (ResourceValue)table;
    AddResource(RES_LIST_STRINGTABLE, rec);
    return table;
} catch (...) {
    return 0;
}
