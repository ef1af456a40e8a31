#include "engine/helpers/string_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/helpers/loaded_block.h"
#include "platform/hash/keyed_hash.h"
#include "platform/ledger/ledger.h"

namespace {

const char kHeader[] = "[ZEVSTRINGTABLE]";
const size_t kHeaderLen = sizeof(kHeader) - 1;
const size_t kNameMax = 63;
const size_t kValueScratch = 8192;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Keyed, so that no table can be made of names that share a slot's probe sequence.
size_t Hash(const char* name) { return static_cast<size_t>(platform::KeyedHash(name, std::strlen(name))); }

}  // namespace

Engine* StringTable::engine = nullptr;

// A table that cannot be read for want of memory is empty, as one whose file fails to read.
StringTable::StringTable(const char* filename) {
    try {
        Construct(filename);
    } catch (...) {
        FreeEntries();
    }
}

void StringTable::FreeEntries() {
    std::free(texts);
    std::free(slots);
    platform::ledger::Give(HeldBytes());
    texts = nullptr;
    slots = nullptr;
    textsUsed = 0;
    textsHeld = 0;
    slotCount = names = count = 0;
}

void StringTable::Construct(const char* filename) {
    engine = CreateEngine(ENGINE_VERSION);
    if (!filename) return;

    DWORD size = 0;
    LoadedBlock data(engine, filename, &size);
    if (!data.get()) return;
    // Every read is bounded by the size, so the loaded block is read in place. The texts take
    // at most its size; the ledger's refusal leaves the table empty, as an unread file does.
    platform::ledger::Hold held(static_cast<uint64_t>(size) + 1);
    texts = held ? static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1)) : nullptr;
    if (texts) {
        textsHeld = held.Keep();
        Parse(filename, static_cast<const unsigned char*>(data.get()), size);
        // What the entries did not use goes back.
        if (char* fitted = static_cast<char*>(std::realloc(texts, textsUsed ? textsUsed : 1))) {
            texts = fitted;
            uint64_t fit = textsUsed ? textsUsed : 1;
            platform::ledger::Give(textsHeld - fit);
            textsHeld = fit;
        }
    }
}

StringTable::~StringTable() {
    FreeEntries();
    engine->System_Release();
}

size_t StringTable::Find(const char* name) const {
    size_t mask = slotCount - 1, i = Hash(name) & mask;
    for (++probes; slots[i] && std::strcmp(texts + slots[i] - 1, name) != 0; ++probes) i = (i + 1) & mask;
    return i;
}

const char* StringTable::GetString(const char* name) const {
    if (!name || !slotCount) return nullptr;
    uint32_t slot = slots[Find(name)];
    if (!slot) return nullptr;
    const char* entry = texts + slot - 1;
    return entry + std::strlen(entry) + 1;
}

bool StringTable::GrowIndex() {
    size_t bigger = slotCount ? slotCount * 2 : 16;
    platform::ledger::Hold held(bigger * sizeof(uint32_t));
    auto* grown = held ? static_cast<uint32_t*>(std::calloc(bigger, sizeof(uint32_t))) : nullptr;
    if (!grown) return false;
    held.Keep();
    uint32_t* old = slots;
    size_t oldCount = slotCount;
    slots = grown;
    slotCount = bigger;
    for (size_t i = 0; i < oldCount; i++)
        if (old[i]) slots[Find(texts + old[i] - 1)] = old[i];
    std::free(old);
    platform::ledger::Give(oldCount * sizeof(uint32_t));
    return true;
}

bool StringTable::Add(const char* name, const char* value, size_t len) {
    size_t nameLen = std::strlen(name);
    // Never more than the file's bytes (see the class); checked all the same.
    if (textsUsed + nameLen + len + 2 > textsHeld) return false;
    if ((names + 1) * 2 > slotCount && !GrowIndex()) return false;
    uint32_t slot = static_cast<uint32_t>(textsUsed + 1);
    std::memcpy(texts + textsUsed, name, nameLen + 1);
    textsUsed += nameLen + 1;
    std::memcpy(texts + textsUsed, value, len);
    texts[textsUsed + len] = 0;
    textsUsed += len + 1;
    size_t i = Find(name);
    if (!slots[i]) names++;
    slots[i] = slot;
    count++;
    return true;
}

void StringTable::Parse(const char* filename, const unsigned char* s, size_t size) {
    if (size < kHeaderLen || std::memcmp(s, kHeader, kHeaderLen) != 0) {
        engine->System_Log("String table %s has incorrect format.", filename);
        return;
    }

    char* value = new char[kValueScratch];
    char name[kNameMax + 1];
    size_t p = kHeaderLen + 1;  // the byte after the header is passed over unread

    while (p < size) {
        while (p < size && IsSpace(s[p])) p++;
        if (p >= size) break;

        if (s[p] == ';') {
            while (p < size && s[p] != '\n') p++;
            p++;
            continue;
        }

        size_t n = 0;
        while (p < size && s[p] != '=' && !IsSpace(s[p])) {
            if (n < kNameMax) name[n++] = static_cast<char>(s[p]);
            p++;
        }
        name[n] = 0;
        if (p >= size) break;  // a name at the end of the text is dropped

        while (p < size && IsSpace(s[p])) p++;
        if (p >= size) break;
        if (s[p] != '=') {
            engine->System_Log("String table %s has incorrect format.", filename);
            break;
        }
        p++;
        while (p < size && IsSpace(s[p])) p++;
        if (p >= size || s[p] != '"') {
            engine->System_Log("String table %s has incorrect format.", filename);
            break;
        }
        p++;

        // Values longer than the scratch are cut; the rest of the value is still consumed.
        size_t len = 0;
        auto put = [&](char c) {
            if (len < kValueScratch - 1) value[len++] = c;
        };
        while (p < size && s[p] != '"') {
            unsigned char c = s[p];
            if (c == '\\') {
                if (p + 1 >= size) {
                    p++;
                    break;
                }
                unsigned char e = s[p + 1];
                put(e == 'n' ? '\n' : static_cast<char>(e));
                p += 2;
            } else if (c == '\r' || c == '\n') {
                while (p < size && IsSpace(s[p])) p++;
                while (len > 0 && IsSpace(static_cast<unsigned char>(value[len - 1]))) len--;
                put(' ');
            } else {
                put(static_cast<char>(c));
                p++;
            }
        }
        if (p < size) p++;  // closing quote
        // An index the ledger cannot grow ends reading; the entries before stay.
        if (!Add(name, value, len)) break;
    }
    delete[] value;
}
