#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace kr::neural::kernels {

// The speech encoder's attention (per head, 1500 queries against 1500 keys of
// 64 values) as one vector kernel: the library's sgemm calls spent more time
// zeroing the score block and packing the keys again for every block of
// queries than the softmax itself took.
//
// Work goes by groups of `groupRows` query rows, transposed: a group's scores
// for one key are one record of 24 floats (three eight-lane vectors), so the
// row maxima, the exponentials and the sums are plain lane-wise vector
// operations, and the product with V broadcasts V and loads whole records.
// Each head's operands are laid out once, as this describes, so that the
// kernel reads only contiguous data.
struct AttentionLayout {
    static constexpr int groupRows = 24;
    // Keys per tile of the score product and output columns per panel of the
    // product with V: 3 x 4 accumulators plus the operands fill the 16
    // registers.
    static constexpr int tileKeys = 4;
    static constexpr int tileCols = 4;

    int rows = 0;   // queries
    int length = 0; // keys and values
    int headDim = 0;

    // Keys up to a whole tile: those past `length` are zero, so that whole
    // tiles can be scored.
    int paddedKeys() const { return (length + tileKeys - 1) / tileKeys * tileKeys; }
    int groups() const { return (rows + groupRows - 1) / groupRows; }
    // Floats of one head's keys, of its values, and of one group's queries.
    std::size_t keyFloats() const { return static_cast<std::size_t>(paddedKeys()) * headDim; }
    std::size_t valueFloats() const { return static_cast<std::size_t>(length) * headDim; }
    std::size_t groupFloats() const { return static_cast<std::size_t>(groupRows) * headDim; }
    // Scratch of one running group: its scores and its unnormalised result.
    std::size_t workFloats() const {
        return static_cast<std::size_t>(paddedKeys()) * groupRows + groupFloats();
    }

    // Where value d of key j goes among a head's keys: [tile][d][key in tile].
    std::size_t keyIndex(int j, int d) const {
        return static_cast<std::size_t>(j / tileKeys) * headDim * tileKeys +
               static_cast<std::size_t>(d) * tileKeys + j % tileKeys;
    }
    // Where column c of value j goes among a head's values: panels of
    // tileCols columns (the last may be narrower), panel after panel, each
    // [key][column in panel].
    std::size_t valueIndex(int j, int c) const {
        const int first = c / tileCols * tileCols;
        const int width = std::min(tileCols, headDim - first);
        return static_cast<std::size_t>(first) * length + static_cast<std::size_t>(j) * width +
               (c - first);
    }
    // Where value d of query row r goes among a head's queries:
    // [group][d][row in group]; rows past `rows` up to a whole group are zero.
    std::size_t queryIndex(int r, int d) const {
        return static_cast<std::size_t>(r / groupRows) * groupFloats() +
               static_cast<std::size_t>(d) * groupRows + r % groupRows;
    }
};

// One task of the kernel: one group of query rows of one head.
struct AttentionGroup {
    const float* query = nullptr;  // the group's queries, times the score scale
    const float* keys = nullptr;   // the head's
    const float* values = nullptr; // the head's
    int rows = 0;                  // real rows of the group (the last may hold fewer)
    // A causal mask: row i of the group sees the keys before visible + i.
    // Zero: every row sees every key.
    int visible = 0;
    float* work = nullptr;  // workFloats() of scratch
    float* out = nullptr;   // the group's first output row
    std::size_t stride = 0; // between output rows
};

// The product of a group's scores ([key][row], groupRows floats per key) with
// its values, `chunkKeys` keys at a time over all output columns, into
// result ([column][row]): tile(Cols, scores, panel, keys, result, first) for
// each register tile of Cols columns (an std::integral_constant up to
// tileCols), `first` on the first chunk, which writes rather than adds. The
// vector widths' kernels share this walk and give their own tile.
template <int chunkKeys, class Tile>
inline void forEachValueTile(const AttentionLayout& layout, const AttentionGroup& g,
                             const float* scores, int length, float* result, Tile&& tile) {
    constexpr int tileCols = AttentionLayout::tileCols;
    constexpr int groupRows = AttentionLayout::groupRows;
    static_assert(tileCols == 4, "tiles of one to four columns");
    const int hd = layout.headDim;
    for (int j0 = 0; j0 < length; j0 += chunkKeys) {
        const int keys = std::min(chunkKeys, length - j0);
        const float* s = scores + static_cast<std::size_t>(j0) * groupRows;
        for (int c0 = 0; c0 < hd; c0 += tileCols) {
            const float* panel = g.values + layout.valueIndex(j0, c0);
            float* r = result + static_cast<std::size_t>(c0) * groupRows;
            switch (std::min(tileCols, hd - c0)) {
            case 4:
                tile(std::integral_constant<int, 4>{}, s, panel, keys, r, j0 == 0);
                break;
            case 3:
                tile(std::integral_constant<int, 3>{}, s, panel, keys, r, j0 == 0);
                break;
            case 2:
                tile(std::integral_constant<int, 2>{}, s, panel, keys, r, j0 == 0);
                break;
            default:
                tile(std::integral_constant<int, 1>{}, s, panel, keys, r, j0 == 0);
                break;
            }
        }
    }
}

// softmax(query keys^T) values into the group's output rows. Vector kernels
// only: the 256-bit kernel set's.
void attendGroup(const AttentionLayout& layout, const AttentionGroup& group);
// The same with 512-bit vectors (a group's 24 rows as one 16-lane and one
// 8-lane vector): the 512-bit kernel set's.
void attendGroupAvx512(const AttentionLayout& layout, const AttentionGroup& group);

} // namespace kr::neural::kernels
