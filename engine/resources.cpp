#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/engine_impl.h"
#include "platform/hash/keyed_hash.h"
#include "platform/ledger/ledger.h"
#include "platform/win32/regular_file.h"

namespace {

// Upper-cases a to z and turns slashes into backslashes, in place.
void PackName(char* s) {
    for (; *s; ++s) {
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
        else if (*s == '/') *s = '\\';
    }
}

bool IsAbsolute(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
}

// A pack file read through a window of its bytes. minizip seeks before nearly every small read
// (each directory record, each step of its search for the end records, backwards through the
// last 64 KB), which a stdio stream would answer by reading the file again each time. A pack
// must be a regular file: a named pipe would block the open.
struct PackStream {
    std::FILE* file;
    uint64_t bytes;       // the file's size when opened
    uint64_t pos = 0;     // where the next read starts
    uint64_t start = 0;   // the file offset of window[0]
    size_t length = 0;    // bytes held in the window
    bool failed = false;  // a read of the file failed
    unsigned char window[64 * 1024];
};

// Opens the file and takes its stamp into the FileStamp that `opaque` points at.
voidpf ZCALLBACK OpenPackStream(voidpf opaque, const void* path, int) {
    auto* stamp = static_cast<platform::FileStamp*>(opaque);
    std::FILE* f = platform::OpenRegularFileStream(static_cast<const char*>(path));
    auto* s = f && platform::StampOf(f, stamp) ? new (std::nothrow) PackStream : nullptr;
    if (!s) {
        if (f) std::fclose(f);
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    s->file = f;
    s->bytes = stamp->bytes;
    return s;
}

// Fills the window with the file's bytes at `pos`: from it on, or, for a read just before the
// window held (a search backwards), ending after its `size` bytes.
bool FillWindow(PackStream* s, uint64_t size) {
    const uint64_t span = sizeof(s->window);
    uint64_t from = s->pos;
    if (s->length && s->pos < s->start && s->start - s->pos <= span / 2)
        from = s->pos + size > span ? s->pos + size - span : 0;
    s->length = 0;
    s->start = from;
    if (std::fseek(s->file, static_cast<long>(from), SEEK_SET) != 0) return false;
    s->length = std::fread(s->window, 1, sizeof(s->window), s->file);
    return !std::ferror(s->file);
}

uLong ZCALLBACK ReadPackStream(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<PackStream*>(stream);
    auto* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size) {
        const uint64_t want = size - done;
        if (s->pos < s->start || s->pos >= s->start + s->length) {
            if (want >= sizeof(s->window)) {  // large reads (entry data) go straight to the file
                if (std::fseek(s->file, static_cast<long>(s->pos), SEEK_SET) != 0) break;
                size_t got = std::fread(out + done, 1, static_cast<size_t>(want), s->file);
                s->failed |= std::ferror(s->file) != 0;
                s->pos += got;
                done += got;
                break;
            }
            if (!FillWindow(s, want)) s->failed = true;
            if (s->pos < s->start || s->pos >= s->start + s->length) break;  // the end of the file
        }
        const uint64_t at = s->pos - s->start;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(want, s->length - at));
        std::memcpy(out + done, s->window + at, n);
        s->pos += n;
        done += n;
    }
    return done;
}

uLong ZCALLBACK WritePackStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellPackStream(voidpf, voidpf stream) { return static_cast<PackStream*>(stream)->pos; }

long ZCALLBACK SeekPackStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<PackStream*>(stream);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos : origin == ZLIB_FILEFUNC_SEEK_END ? s->bytes : 0;
    if (origin != ZLIB_FILEFUNC_SEEK_SET && origin != ZLIB_FILEFUNC_SEEK_CUR && origin != ZLIB_FILEFUNC_SEEK_END)
        return -1;
    if (offset > UINT64_MAX - base) return -1;
    s->pos = base + offset;
    return 0;
}

int ZCALLBACK ClosePackStream(voidpf, voidpf stream) {
    auto* s = static_cast<PackStream*>(stream);
    std::fclose(s->file);
    delete s;
    return 0;
}

int ZCALLBACK ErrorPackStream(voidpf, voidpf stream) { return static_cast<PackStream*>(stream)->failed ? 1 : 0; }

// Opens the pack file at its file-system path (found once, when the pack was attached), and
// takes the file's stamp.
unzFile OpenPack(const std::string& file, platform::FileStamp* stamp, ResourceWork& work) {
    zlib_filefunc64_def io = {OpenPackStream, ReadPackStream, WritePackStream, TellPackStream,
                              SeekPackStream,  ClosePackStream, ErrorPackStream, stamp};
    work.packsOpened++;
    return unzOpen2_64(file.c_str(), &io);
}

// Entries are found by a keyed hash of their packed names: no pack can be made of names that
// share one.
uint64_t NameHash(const char* name) { return platform::KeyedHash(name, std::strlen(name)); }

// Real packs hold thousands of entries and the largest archives a few million; 8M entries keep
// one pack's index at 128 MB of a 32-bit process, and its directory alone is over 380 MB.
constexpr uint64_t kMaxPackEntries = uint64_t(1) << 23;

// The smallest directory record: its fixed part, with no name, extra field or comment.
constexpr uint64_t kDirectoryRecordBytes = 46;

}  // namespace

// An entry of a pack's index: the hash of its packed name and where its directory record is.
struct PackSlot {
    uint64_t hash;
    uint64_t record;
    bool operator<(const PackSlot& o) const { return hash != o.hash ? hash < o.hash : record < o.record; }
};

// What attaching a pack read of it: its file, the file's stamp then, and its entries sorted by
// hash and, among equal hashes, in the directory's order (records lie in it one after another).
// The slots' room is taken from the ledger before it is allocated.
struct PackIndex {
    std::string file;
    platform::FileStamp stamp;
    std::vector<PackSlot> slots;
    uint64_t held = 0;  // bytes taken from the ledger for the slots
    PackIndex() = default;
    PackIndex(const PackIndex&) = delete;
    PackIndex& operator=(const PackIndex&) = delete;
    ~PackIndex() { platform::ledger::Give(held); }
    uint64_t Bytes() const { return sizeof(PackIndex) + file.capacity() + slots.capacity() * sizeof(PackSlot); }
    // Room for `count` slots; false, with nothing changed, when the ledger refuses it.
    bool Reserve(uint64_t count) {
        const uint64_t bytes = count * sizeof(PackSlot);
        if (bytes > held) {
            if (!platform::ledger::Take(bytes - held)) return false;
            held = bytes;
        }
        slots.reserve(static_cast<size_t>(count));
        return true;
    }
};

struct PackPaths {
    std::unordered_set<std::string> paths;
};

namespace {

// Walks the directory of the pack file once and indexes every entry by its packed name. Null
// when the file is no zip archive, holds more entries than the limit, or the ledger refuses
// the index's room.
PackIndex* IndexPack(std::string file, ResourceWork& work) {
    auto index = std::make_unique<PackIndex>();
    index->file = std::move(file);
    unzFile zip = OpenPack(index->file, &index->stamp, work);
    if (!zip) return nullptr;
    std::unique_ptr<void, int (*)(unzFile)> closing(zip, unzClose);  // also when no memory is left
    unz_global_info64 global;
    bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
    // Room for the count the archive claims, but no more than its file can hold records.
    ok = ok && index->Reserve(std::min({static_cast<uint64_t>(global.number_entry),
                                        index->stamp.bytes / kDirectoryRecordBytes, kMaxPackEntries}));
    uint64_t walked = 0;
    int done = unzGoToFirstFile(zip);
    while (ok && done == UNZ_OK) {
        char stored[MAX_PATH + 1];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, stored, MAX_PATH, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        work.entriesExamined++;
        if (++walked > kMaxPackEntries) ok = false;
        // Names of 260 characters or more are cut by the reader and match nothing.
        if (ok && info.size_filename < MAX_PATH) {
            std::vector<PackSlot>& slots = index->slots;
            if (slots.size() == slots.capacity())
                ok = index->Reserve(std::min<uint64_t>(std::max<size_t>(2 * slots.size(), 1024), kMaxPackEntries));
            stored[info.size_filename] = 0;
            PackName(stored);
            if (ok) slots.push_back({NameHash(stored), unzGetOffset64(zip)});
        }
        done = unzGoToNextFile(zip);
    }
    closing.reset();
    if (!ok) return nullptr;
    std::sort(index->slots.begin(), index->slots.end());
    if (index->slots.capacity() > index->slots.size() + index->slots.size() / 4) {
        index->slots.shrink_to_fit();
        const uint64_t room = index->slots.capacity() * sizeof(PackSlot);
        if (room < index->held) {
            platform::ledger::Give(index->held - room);
            index->held = room;
        }
    }
    return index.release();
}

// The entries of an attached pack whose names hash as a wanted name's, in directory order.
struct Candidates {
    const PackSlot* next;
    const PackSlot* end;
};

// Opens the pack when its index holds candidates for the hash and its file is the one that was
// attached; otherwise null, and a pack changed since attaching is passed over as a missing one.
unzFile OpenCandidates(const PackIndex& index, uint64_t hash, Candidates* found, uint64_t* packBytes,
                       ResourceWork& work) {
    auto range = std::equal_range(index.slots.begin(), index.slots.end(), PackSlot{hash, 0},
                                  [](const PackSlot& a, const PackSlot& b) { return a.hash < b.hash; });
    if (range.first == range.second) return nullptr;
    platform::FileStamp now;
    unzFile zip = OpenPack(index.file, &now, work);
    if (zip && !(now == index.stamp)) {
        unzClose(zip);
        return nullptr;
    }
    *found = {&*range.first, &*range.first + (range.second - range.first)};
    *packBytes = now.bytes;
    return zip;
}

// Makes the next candidate the pack's current entry: UNZ_OK, or anything else when none is left
// or its record cannot be read.
int NextCandidate(unzFile zip, Candidates* found, ResourceWork& work) {
    if (found->next == found->end) return UNZ_END_OF_LIST_OF_FILE;
    work.entriesExamined++;
    return unzSetOffset64(zip, (found->next++)->record);
}

// A loaded block: its ledger bytes stand in a header before the data, which keeps the
// alignment of malloc, so that Resource_Free gives back what the load took.
struct BlockHeader {
    alignas(std::max_align_t) uint64_t held;
};

// Takes a block of `length` bytes and the zero after them from the ledger and the heap; null,
// with nothing taken, when either refuses. The data starts after the header.
void* NewBlock(uint64_t length) {
    const uint64_t held = sizeof(BlockHeader) + length + 1;
    platform::ledger::Hold hold(held);
    if (!hold) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(held));
    if (!header) return nullptr;
    header->held = hold.Keep();
    char* data = reinterpret_cast<char*>(header + 1);
    data[length] = 0;
    return data;
}

void FreeBlock(void* block) {
    if (!block) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    platform::ledger::Give(header->held);
    std::free(header);
}

// Deflate writes at least 2 bits for a match of at most 258 bytes, so no stream inflates to
// more than 1032 times its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Whether an entry can hold what its directory record claims: its data lies within the pack,
// and stored or deflated data of that size can give the uncompressed size. The block for the
// entry is allocated at the claimed size, so a claim no data can meet is refused before it.
bool ClaimFitsPack(const unz_file_info& info, uint64_t packBytes) {
    const uint64_t packed = info.compressed_size, size = info.uncompressed_size;
    if (packed > packBytes || size > 0x7FFFFFFFu) return false;
    if (info.compression_method == 0) return size <= packed;
    if (info.compression_method == Z_DEFLATED) return size <= packed * kMaxDeflateRatio;
    return false;
}

// Traditional PKWARE decryption. The reader of the system's minizip is built without it, so
// encrypted entries are read raw and decrypted, inflated and checked here.
class ZipDecrypter {
public:
    explicit ZipDecrypter(const char* password) {
        for (; *password; ++password) Update(static_cast<unsigned char>(*password));
    }
    unsigned char Decrypt(unsigned char c) {
        uint32_t t = (keys_[2] | 2) & 0xFFFF;
        unsigned char plain = static_cast<unsigned char>(c ^ ((t * (t ^ 1)) >> 8));
        Update(plain);
        return plain;
    }

private:
    static uint32_t Crc(uint32_t crc, unsigned char b) { return Table()[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    static const uint32_t* Table() {
        static const auto table = [] {
            struct T {
                uint32_t v[256];
            } t;
            for (uint32_t n = 0; n < 256; ++n) {
                uint32_t c = n;
                for (int i = 0; i < 8; ++i) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
                t.v[n] = c;
            }
            return t;
        }();
        return table.v;
    }
    void Update(unsigned char c) {
        keys_[0] = Crc(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
    }
    uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// Reads the current entry, encrypted with `password`, into block (its uncompressed size).
// False for a wrong password, a damaged entry or an unknown method; the entry is closed.
bool ReadEncryptedEntry(unzFile zip, const unz_file_info& info, const char* password, void* block) {
    const unsigned long kHeader = 12;
    int method = 0, level = 0;
    if (info.compressed_size < kHeader || info.compressed_size > 0x7FFFFFFFu) return false;
    unsigned length = static_cast<unsigned>(info.compressed_size);
    platform::ledger::Hold rawHeld(length);
    if (!rawHeld) return false;
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return false;
    auto* raw = static_cast<unsigned char*>(std::malloc(length));
    bool ok = raw && unzReadCurrentFile(zip, raw, length) == static_cast<int>(length);
    unzCloseCurrentFile(zip);
    if (ok) {
        ZipDecrypter keys(password);
        for (unsigned i = 0; i < length; ++i) raw[i] = keys.Decrypt(raw[i]);
        // The last header byte repeats the CRC's high byte, or the time's with a data descriptor.
        unsigned char check = (info.flag & 8) ? static_cast<unsigned char>((info.dosDate >> 8) & 0xFF)
                                              : static_cast<unsigned char>((info.crc >> 24) & 0xFF);
        ok = raw[kHeader - 1] == check;
    }
    uLong size = info.uncompressed_size;
    if (ok && method == 0) {
        ok = length - kHeader == size;
        if (ok && size) std::memcpy(block, raw + kHeader, size);
    } else if (ok && method == Z_DEFLATED) {
        z_stream z = {};
        ok = inflateInit2(&z, -MAX_WBITS) == Z_OK;
        if (ok) {
            z.next_in = raw + kHeader;
            z.avail_in = length - static_cast<unsigned>(kHeader);
            z.next_out = static_cast<Bytef*>(block);
            z.avail_out = static_cast<uInt>(size);
            int r = inflate(&z, Z_FINISH);
            ok = (r == Z_STREAM_END || (r == Z_BUF_ERROR && size == 0 && z.avail_in == 0)) && z.total_out == size;
            inflateEnd(&z);
        }
    } else {
        ok = false;
    }
    ok = ok && crc32(0, static_cast<const Bytef*>(block), static_cast<uInt>(size)) == info.crc;
    std::free(raw);
    return ok;
}

}  // namespace

char* EngineImpl::Resource_FullPath(const char* filename) {
    // A result that does not fit the buffer is given as the empty text: no caller may use a
    // cut path, which would name some other file.
    char result[MAX_PATH];
    if (!filename) {
        std::snprintf(result, sizeof(result), "%s", appPath);
    } else {
        const char* folder = IsAbsolute(filename) ? "" : appPath;
        size_t a = std::strlen(folder), b = std::strlen(filename);
        if (a + b >= sizeof(result)) {
            pathBuffer[0] = 0;
            return pathBuffer;
        }
        std::memcpy(result, folder, a);
        std::memcpy(result + a, filename, b + 1);
    }
    for (char* p = result; *p; ++p)
        if (*p == '/') *p = '\\';
    std::memcpy(pathBuffer, result, sizeof(pathBuffer));
    return pathBuffer;
}

void* EngineImpl::Resource_Load(const char* filename, DWORD* size) {
    if (!filename) filename = "";
    char message[MAX_PATH];
    std::snprintf(message, sizeof(message), "Can't load resource: %s", filename);

    if (!IsAbsolute(filename) && std::strlen(filename) < MAX_PATH) {
        char wanted[MAX_PATH];
        std::strcpy(wanted, filename);
        PackName(wanted);
        const uint64_t hash = NameHash(wanted);
        for (ResourcePack* pack = packs; pack; pack = pack->next) {
            uint64_t packBytes = 0;
            Candidates found;
            unzFile zip = OpenCandidates(*pack->index, hash, &found, &packBytes, resourceWork);
            if (!zip) continue;
            int done = NextCandidate(zip, &found, resourceWork);
            while (done == UNZ_OK) {
                char stored[MAX_PATH + 1];
                unz_file_info info;
                if (unzGetCurrentFileInfo(zip, &info, stored, MAX_PATH, nullptr, 0, nullptr, 0) != UNZ_OK)
                    break;
                // Names of 260 characters or more are cut by the reader and match nothing.
                if (info.size_filename < MAX_PATH) {
                    stored[info.size_filename] = 0;
                    PackName(stored);
                    if (std::strcmp(stored, wanted) == 0) {
                        // An encrypted entry needs the pack's password; the library opens
                        // only plain entries, so the password is never handed to it.
                        bool encrypted = (info.flag & 1) != 0;
                        DWORD length = static_cast<DWORD>(info.uncompressed_size);
                        void* block = nullptr;
                        bool ok = ClaimFitsPack(info, packBytes) && (!encrypted || pack->password[0]);
                        if (ok && !encrypted) ok = unzOpenCurrentFilePassword(zip, nullptr) == UNZ_OK;
                        if (ok) {
                            block = NewBlock(length);
                            if (!block) {
                                if (!encrypted) unzCloseCurrentFile(zip);
                                ok = false;
                            }
                        }
                        if (ok && encrypted) {
                            ok = ReadEncryptedEntry(zip, info, pack->password, block);
                        } else if (ok) {
                            // The entry must deliver its whole stated size and pass its CRC
                            // check: a short or damaged entry is a failed load, never a block
                            // of garbage.
                            int got = unzReadCurrentFile(zip, block, length);
                            int closed = unzCloseCurrentFile(zip);
                            ok = got >= 0 && static_cast<DWORD>(got) == length && closed == UNZ_OK;
                        }
                        unzClose(zip);
                        if (!ok) {
                            FreeBlock(block);
                            System_PostError(message);
                            return nullptr;
                        }
                        if (size) *size = length;
                        return block;
                    }
                }
                done = NextCandidate(zip, &found, resourceWork);
            }
            unzClose(zip);
        }
    }

    const char* path = Resource_FullPath(filename);
    HANDLE file = path[0] ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr)
                          : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        System_PostError(message);
        return nullptr;
    }
    // The whole size: a file of 4 GiB or more is refused, not read modulo 4 GiB. A low part of
    // INVALID_FILE_SIZE is a failure or a size past the ledger's total either way.
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    DWORD length = low;
    void* block = low == INVALID_FILE_SIZE || high != 0 ? nullptr : NewBlock(length);
    DWORD read = 0;
    bool ok = block && ReadFile(file, block, length, &read, nullptr);
    CloseHandle(file);
    if (!ok) {
        FreeBlock(block);
        System_PostError(message);
        return nullptr;
    }
    static_cast<char*>(block)[read] = 0;  // a file cut since its size was taken
    if (size) *size = read;
    return block;
}

void EngineImpl::Resource_Free(void* res) { FreeBlock(res); }

bool EngineImpl::Resource_AttachPack(const char* filename, const char* password) {
    if (password && std::strlen(password) >= sizeof(ResourcePack::password)) return false;
    char* path = Resource_FullPath(filename);
    if (!path[0]) return false;
    try {
        // The file is found once, by the name as given: its parts that are spelt as on disk
        // need no case-blind search, and later loads go straight to it.
        std::string file = platform::TranslatePath(path);
        PackName(path);
        if (packPaths && packPaths->paths.count(path)) return false;
        std::unique_ptr<PackIndex> index(IndexPack(std::move(file), resourceWork));
        if (!index) return false;
        auto pack = std::make_unique<ResourcePack>();
        if (!packPaths) packPaths = new PackPaths;
        packPaths->paths.insert(path);  // the last step that may fail

        std::memcpy(pack->path, path, sizeof(pack->path));
        std::snprintf(pack->password, sizeof(pack->password), "%s", password ? password : "");
        resourceWork.indexBytes += index->Bytes();
        pack->index = index.release();
        pack->next = packs;
        packs = pack.release();
        return true;
    } catch (...) {
        // No memory for the index or the records: the pack is not attached.
        if (packPaths && packPaths->paths.empty()) {
            delete packPaths;
            packPaths = nullptr;
        }
        return false;
    }
}

// Takes a pack's record out of the engine's books and deletes it.
static void DeletePack(ResourcePack* gone, PackPaths*& paths, ResourceWork& work) {
    if (paths) {
        paths->paths.erase(gone->path);
        if (paths->paths.empty()) {
            delete paths;
            paths = nullptr;
        }
    }
    work.indexBytes -= gone->index->Bytes();
    delete gone->index;
    delete gone;
}

void EngineImpl::Resource_RemovePack(const char* filename) {
    char* path = Resource_FullPath(filename);
    PackName(path);
    if (!packPaths || !packPaths->paths.count(path)) return;
    for (ResourcePack** link = &packs; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->path, path) == 0) {
            ResourcePack* gone = *link;
            *link = gone->next;
            DeletePack(gone, packPaths, resourceWork);
            return;
        }
    }
}

void EngineImpl::Resource_RemoveAllPacks() {
    while (packs) {
        ResourcePack* gone = packs;
        packs = gone->next;
        DeletePack(gone, packPaths, resourceWork);
    }
}

namespace {

bool IsFolderEntry(const WIN32_FIND_DATAA& d) {
    return (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(d.cFileName, ".") != 0 &&
           std::strcmp(d.cFileName, "..") != 0;
}

bool IsFileEntry(const WIN32_FIND_DATAA& d) { return !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY); }

}  // namespace

// One search serves both operations; each applies its own filter to the entries it takes.
static char* NextMatch(HANDLE& search, WIN32_FIND_DATAA& data, const char* pattern,
                       bool (*wanted)(const WIN32_FIND_DATAA&)) {
    if (pattern) {
        if (search) {
            FindClose(search);
            search = nullptr;
        }
        HANDLE h = pattern[0] ? FindFirstFileA(pattern, &data) : INVALID_HANDLE_VALUE;
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        search = h;
        if (wanted(data)) return data.cFileName;
    }
    if (!search) return nullptr;
    while (FindNextFileA(search, &data))
        if (wanted(data)) return data.cFileName;
    FindClose(search);
    search = nullptr;
    return nullptr;
}

char* EngineImpl::Resource_FindFile(const char* wildcard) {
    return NextMatch(search, searchData, wildcard ? Resource_FullPath(wildcard) : nullptr, IsFileEntry);
}

char* EngineImpl::Resource_FindFolder(const char* wildcard) {
    return NextMatch(search, searchData, wildcard ? Resource_FullPath(wildcard) : nullptr, IsFolderEntry);
}
