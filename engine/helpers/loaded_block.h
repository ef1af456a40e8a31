// A block of Resource_Load held for reading in place, given back with Resource_Free when its
// holder goes: also when an allocation fails while it is read.
#pragma once

#include "engine/engine.h"

class LoadedBlock {
public:
    // Null (see get) when the file cannot be read; the load has posted its error.
    LoadedBlock(Engine* engine, const char* filename, DWORD* size = nullptr)
        : engine_(engine), data_(engine->Resource_Load(filename, size)) {}
    LoadedBlock(const LoadedBlock&) = delete;
    LoadedBlock& operator=(const LoadedBlock&) = delete;
    ~LoadedBlock() {
        if (data_) engine_->Resource_Free(data_);
    }

    void* get() const { return data_; }
    // The bytes as a text: the engine ends every loaded block with a zero.
    const char* text() const { return static_cast<const char*>(data_); }
    // The caller now answers for the block and frees it itself.
    void* release() {
        void* data = data_;
        data_ = nullptr;
        return data;
    }

private:
    Engine* engine_;
    void* data_;
};
