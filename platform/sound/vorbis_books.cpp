// The codebooks of a Vorbis setup header, read as the Vorbis I bitstream lays them out: fields
// packed from the least significant bit of each byte up.
#include "platform/sound/vorbis_books.h"

#include <cstring>

namespace fwbass {

namespace {

// Reads fields bit by bit, each from the lowest unread bit of its byte up; pos_ is the bit
// position and never passes bits_, as Read and Skip check what remains before moving.
class Bits {
public:
    Bits(const unsigned char* data, size_t size) : data_(data), bits_(static_cast<uint64_t>(size) * 8) {}
    // n bits (at most 32); false past the end.
    bool Read(int n, uint32_t& v) {
        // pos_ <= bits_ always holds, so bits_ - pos_ (the bits left) cannot wrap.
        if (static_cast<uint64_t>(n) > bits_ - pos_) return false;
        v = 0;
        for (int i = 0; i < n;) {
            // Each pass takes what the current byte still holds. With pos_ = 13 and n = 6: shift
            // 5, so 3 bits from the top of byte 1 become bits 0-2 of v, then 3 bits from the
            // bottom of byte 2 become bits 3-5.
            const int shift = static_cast<int>(pos_ & 7);
            const int take = n - i < 8 - shift ? n - i : 8 - shift;
            const uint32_t chunk = (data_[pos_ >> 3] >> shift) & ((1u << take) - 1);
            v |= chunk << i;
            i += take;
            pos_ += static_cast<uint64_t>(take);
        }
        return true;
    }
    bool Skip(uint64_t n) {
        if (n > bits_ - pos_) return false;
        pos_ += n;
        return true;
    }

private:
    const unsigned char* data_;
    uint64_t bits_;
    uint64_t pos_ = 0;
};

// The bits needed to write v: ILog(0) = 0, ILog(5) = 3.
int ILog(uint32_t v) {
    int r = 0;
    for (; v; v >>= 1) ++r;
    return r;
}

// The greatest r with r^dims <= entries (dims >= 1).
uint64_t Lookup1Values(uint32_t entries, uint32_t dims) {
    if (entries == 0) return 0;
    auto fits = [&](uint64_t r) {
        if (r == 1) return true;
        uint64_t acc = 1;  // doubles at least each step: at most 25 steps
        for (uint32_t d = 0; d < dims; ++d) {
            acc *= r;
            if (acc > entries) return false;
        }
        return true;
    };
    // A binary search over r. With entries 10 and dims 2: 3 fits (9 <= 10) and 4 does not (16 >
    // 10), so it returns 3.
    uint64_t lo = 1, hi = entries;  // fits(lo) always holds; find the last r that fits
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

bool ReadBook(Bits& b, VorbisBooks& out) {
    uint32_t sync, dims, entries, ordered;
    // A book opens with its 24-bit sync value, then its dimensions (16 bits), entries (24 bits)
    // and the ordered flag.
    if (!b.Read(24, sync) || sync != 0x564342 || !b.Read(16, dims) || !b.Read(24, entries) || !b.Read(1, ordered))
        return false;
    uint32_t v;
    // Unordered lengths take 5 bits an entry; in a sparse book a 1-bit flag comes first, and an
    // entry flagged 0 has no length. The lengths are only skipped.
    if (!ordered) {
        uint32_t sparse;
        if (!b.Read(1, sparse)) return false;
        for (uint32_t i = 0; i < entries; ++i) {
            if (sparse) {
                if (!b.Read(1, v)) return false;
                if (!v) continue;
            }
            if (!b.Read(5, v)) return false;
        }
    } else {
        uint32_t length;
        if (!b.Read(5, length)) return false;
        ++length;
        // Ordered lengths come as runs, the length rising by one each run. Each count takes
        // ILog(entries left) bits and may not pass them. With 5 entries left it takes 3 bits. Runs
        // of 0 push the length past 32, which ends the loop with false.
        for (uint32_t done = 0; done < entries; ++length) {
            if (length > 32 || !b.Read(ILog(entries - done), v) || v > entries - done) return false;
            done += v;
        }
    }
    uint32_t lookup;
    if (!b.Read(4, lookup) || lookup > 2) return false;
    if (lookup) {
        uint32_t valueBits;
        // Skips the two 32-bit fields, reads the value width less one, and skips the sequence
        // flag. Type 1 holds one value per r with r^dims <= entries; type 2 holds entries times
        // dims values.
        if (!b.Skip(64) || !b.Read(4, valueBits) || !b.Skip(1)) return false;
        const uint64_t count = lookup == 1 ? (dims ? Lookup1Values(entries, dims) : 0)
                                           : static_cast<uint64_t>(entries) * dims;
        if (!b.Skip(count * (valueBits + 1))) return false;
        out.quantValues += count;
    }
    // The totals change only once a book is read in full.
    ++out.books;
    if (entries > out.maxEntries) out.maxEntries = entries;
    out.entries += entries;
    out.values += static_cast<uint64_t>(entries) * dims;
    return true;
}

// The time-domain transforms (placeholders, each 0) and the floors after the codebooks; false
// when they are malformed or cut.
bool ReadFloors(Bits& b, VorbisBooks& out) {
    uint32_t count, v;
    if (!b.Read(6, count)) return false;
    // Count plus one transforms follow, each 16 bits and 0.
    for (uint32_t i = 0; i <= count; ++i)
        if (!b.Read(16, v) || v != 0) return false;
    if (!b.Read(6, count)) return false;
    for (uint32_t i = 0; i <= count; ++i) {
        uint32_t type;
        if (!b.Read(16, type)) return false;
        if (type == 0) {
            uint32_t order, books;
            // After the order come the rate, bark map size, amplitude bits and offset; then the
            // book count less one and an 8-bit number for each book.
            if (!b.Read(8, order) || !b.Skip(16 + 16 + 6 + 8) || !b.Read(4, books) || !b.Skip((books + 1) * 8))
                return false;
            if (order > out.floor0Order) out.floor0Order = order;
        } else if (type == 1) {
            // Partitions (5 bits) are at most 31 and classes (from 4-bit values) at most 16, so
            // both arrays hold them.
            uint32_t partitions, classes = 0, classOf[32], dims[16];
            if (!b.Read(5, partitions)) return false;
            for (uint32_t j = 0; j < partitions; ++j) {
                if (!b.Read(4, classOf[j])) return false;
                if (classOf[j] + 1 > classes) classes = classOf[j] + 1;
            }
            for (uint32_t j = 0; j < classes; ++j) {
                uint32_t subs;
                if (!b.Read(3, dims[j]) || !b.Read(2, subs)) return false;
                ++dims[j];
                // There is an 8-bit master book only when subs is nonzero, then 2^subs 8-bit
                // subclass books.
                if (subs && !b.Skip(8)) return false;
                if (!b.Skip((1u << subs) * 8)) return false;
            }
            uint32_t rangeBits;
            if (!b.Skip(2) || !b.Read(4, rangeBits)) return false;
            // Each partition lists its class's dimension count of X values, rangeBits bits each.
            for (uint32_t j = 0; j < partitions; ++j)
                if (!b.Skip(static_cast<uint64_t>(dims[classOf[j]]) * rangeBits)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadVorbisBooks(const unsigned char* packet, size_t size, VorbisBooks& out) {
    // On false, out keeps the counts of the books read before the failure.
    out = VorbisBooks{};
    if (!packet || size < 8 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
    Bits b(packet + 7, size - 7);
    uint32_t count;
    if (!b.Read(8, count)) return false;
    for (uint32_t i = 0; i <= count; ++i)
        if (!ReadBook(b, out)) return false;
    // Unreadable floors do not fail the call: the book counts stand and the floor order becomes
    // the highest.
    if (!ReadFloors(b, out)) out.floor0Order = 255;
    return true;
}

}  // namespace fwbass
