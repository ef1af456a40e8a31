// Named texts read from a "[ZEVSTRINGTABLE]" file of name = "value" lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"

class StringTable {
public:
    explicit StringTable(const char* filename);
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;
    ~StringTable();

    // The value of the entry read last under this name, or null.
    const char* GetString(const char* name) const;

    // Entries read, those a later one shadows included.
    size_t Count() const { return count; }
    // Bytes of texts and index the table holds in the ledger.
    uint64_t HeldBytes() const { return textsHeld + slotCount * sizeof(uint32_t); }
    // Slots the index has looked at, in reading and in look-ups.
    uint64_t SlotsProbed() const { return probes; }

private:
    static Engine* engine;  // shared by all string tables

    // Every entry read, in order, as its name and value each followed by a zero: no more bytes
    // than the file they came from.
    char* texts = nullptr;
    size_t textsUsed = 0;
    uint64_t textsHeld = 0;
    // Open-addressed index of the names: a slot is 0 or one more than the offset in texts of
    // the entry read last under its name.
    uint32_t* slots = nullptr;
    size_t slotCount = 0;
    size_t names = 0;
    size_t count = 0;
    mutable uint64_t probes = 0;

    // The constructor's work; it throws only when an allocation fails.
    void Construct(const char* filename);
    // Lets go of the texts and the index, giving their bytes back: the destructor's work, and a
    // failed constructor's, which leaves the table empty.
    void FreeEntries();
    void Parse(const char* filename, const unsigned char* s, size_t size);
    bool Add(const char* name, const char* value, size_t len);
    size_t Find(const char* name) const;
    bool GrowIndex();
};
