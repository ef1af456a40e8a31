/*
 * Checks DistortionMesh, a grid of cols by rows vertices stored row by row, through its
 * construction defaults, SetTextureRect's layout of positions and texture coordinates,
 * displacement in three references, Clear, range checks, copy and assignment, degenerate sizes and
 * allocation. Tests that watch nRef or the debug log create an engine first and release it last.
 * The allocation tests read platform::ledger::Held before and after, so every node array is
 * checked as an exact byte count. The last test lowers the ledger total with SetTotal and puts
 * back the returned old total at its end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/engine_impl.h"
#include "engine/helpers/distortion_mesh.h"
#include "platform/backend/headless.h"
#include "platform/ledger/ledger.h"

// Meshes too large for the machine are asked for on purpose: the sanitizer's allocator must
// answer them with null, as the ordinary one does, instead of ending the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Node (col, row) lives at index row * cols + col; in a 5-wide mesh, (1, 1) is index 6. The
// failure message names the column and row.
void ExpectNode(const DistortionMesh& m, int col, int row, float x, float y) {
    const Vertex& n = m.nodes[row * m.cols + col];
    EXPECT_FLOAT_EQ(n.x, x) << col << "," << row;
    EXPECT_FLOAT_EQ(n.y, y) << col << "," << row;
}

}  // namespace

TEST(DistortionMesh, Construction) {
    Engine* e = CreateEngine(ENGINE_VERSION);
    // nRef is expected to rise by one for each live mesh, copies included, and to fall back to
    // this value once both meshes leave the scope.
    int base = nRef;
    {
        DistortionMesh m(4, 3);
        EXPECT_EQ(nRef, base + 1);
        EXPECT_EQ(m.GetCols(), 4);
        EXPECT_EQ(m.GetRows(), 3);
        // Cell sizes stay zero until SetTextureRect sets them.
        EXPECT_EQ(m.cellWidth, 0.0f);
        EXPECT_EQ(m.GetBlendMode(), BLENDMODE_ALPHABLEND | BLENDMODE_ZWRITE);
        EXPECT_EQ(m.GetTexture(), nullptr);
        // 4 by 3 gives 12 nodes, each opaque white at depth 0.5 with zero position and texture
        // coordinate.
        for (int i = 0; i < 12; i++) {
            EXPECT_EQ(m.nodes[i].z, 0.5f);
            EXPECT_EQ(m.nodes[i].col, 0xFFFFFFFFu);
            EXPECT_EQ(m.nodes[i].x, 0.0f);
            EXPECT_EQ(m.nodes[i].tx, 0.0f);
        }
        DistortionMesh c(m);
        EXPECT_EQ(nRef, base + 2);
        // The copy holds its own node array, not the source's pointer.
        EXPECT_NE(c.nodes, m.nodes);
        c = m;  // assignment keeps the count
        EXPECT_EQ(nRef, base + 2);
    }
    EXPECT_EQ(nRef, base);
    e->System_Release();
}

TEST(DistortionMesh, TextureRectWithoutTexture) {
    // With 3 nodes each way there are two cells each way: cellWidth = 128 / 2 = 64 and cellHeight
    // = 64 / 2 = 32. Positions start at the origin, not at the rectangle's corner, so node (2, 2)
    // sits at (128, 64).
    DistortionMesh m(3, 3);
    m.SetColor(1, 1, 0xFF00FF00);
    m.SetTextureRect(64, 0, 128, 64);
    EXPECT_EQ(m.cellWidth, 64.0f);
    EXPECT_EQ(m.cellHeight, 32.0f);
    ExpectNode(m, 2, 2, 128, 64);
    ExpectNode(m, 1, 2, 64, 64);
    // Without a texture the rectangle's size is the divisor.
    const Vertex& n = m.nodes[8];
    // Node 8 maps to (64 + 2 * 64) / 128 = 1.5 across and (0 + 2 * 32) / 64 = 1 down; node 0 maps
    // to 64 / 128 = 0.5.
    EXPECT_FLOAT_EQ(n.tx, 1.5f);
    EXPECT_FLOAT_EQ(n.ty, 1.0f);
    EXPECT_FLOAT_EQ(m.nodes[0].tx, 0.5f);
    EXPECT_EQ(m.GetColor(1, 1), 0xFF00FF00u);  // colours stay
}

TEST(DistortionMesh, DisplacementInEachReference) {
    DistortionMesh m(5, 3);
    m.SetTextureRect(0, 0, 80, 40);  // cells 20 by 20, centre (40, 20)
    // From the grid adds the offset to the node's grid point: (20, 20) + (3, -2) = (23, 18).
    m.SetDisplacement(1, 1, 3, -2, DISPLACE_FROM_GRID);
    ExpectNode(m, 1, 1, 23, 18);
    // From the centre measures from the rectangle's centre, so a zero offset puts node (2, 0) on
    // it.
    m.SetDisplacement(2, 0, 0, 0, DISPLACE_FROM_CENTER);
    ExpectNode(m, 2, 0, 40, 20);
    m.SetDisplacement(4, 2, 7, 9, DISPLACE_FROM_ORIGIN);
    ExpectNode(m, 4, 2, 7, 9);
    m.SetDisplacement(0, 2, 5, 6, 42);  // any other reference places absolutely
    ExpectNode(m, 0, 2, 5, 6);

    // Set then get in the same reference gives the offset back, whichever of the three is used.
    for (int ref : {DISPLACE_FROM_GRID, DISPLACE_FROM_ORIGIN, DISPLACE_FROM_CENTER}) {
        m.SetDisplacement(3, 1, 1.5f, -2.25f, ref);
        float dx = 99, dy = 99;
        m.GetDisplacement(3, 1, &dx, &dy, ref);
        EXPECT_EQ(dx, 1.5f) << ref;
        EXPECT_EQ(dy, -2.25f) << ref;
    }
    m.SetDisplacement(3, 1, 0, 0, DISPLACE_FROM_ORIGIN);
    float dx = 99, dy = 99;
    // A node at the origin, read from the centre (40, 20), is (0 - 40, 0 - 20).
    m.GetDisplacement(3, 1, &dx, &dy, DISPLACE_FROM_CENTER);
    EXPECT_EQ(dx, -40.0f);
    EXPECT_EQ(dy, -20.0f);
    dx = dy = 99;
    m.GetDisplacement(3, 1, &dx, &dy, 7);  // other references read nothing
    EXPECT_EQ(dx, 99.0f);
    EXPECT_EQ(dy, 99.0f);
}

TEST(DistortionMesh, ClearResetsPositionsColoursAndDepths) {
    // 3 by 2 nodes over a 20 by 10 rectangle make cells 10 by 10.
    DistortionMesh m(3, 2);
    m.SetTextureRect(8, 8, 20, 10);
    float u = m.nodes[4].tx;
    m.SetDisplacement(1, 1, 50, 50, DISPLACE_FROM_ORIGIN);
    m.SetZ(0, 0, 0.1f);
    m.SetColor(2, 1, 0x12345678);
    // Clear moves each node back to col * cellWidth, row * cellHeight, measured from the origin
    // rather than from (8, 8), and sets every colour and depth; texture coordinates stay as
    // SetTextureRect made them.
    m.Clear(0x80FF0000, 0.75f);
    for (int row = 0; row < 2; row++)
        for (int col = 0; col < 3; col++) {
            ExpectNode(m, col, row, col * 10.0f, row * 10.0f);
            EXPECT_EQ(m.GetColor(col, row), 0x80FF0000u);
            EXPECT_EQ(m.GetZ(col, row), 0.75f);
        }
    EXPECT_EQ(m.nodes[4].tx, u);
}

TEST(DistortionMesh, IndicesOutOfRangeChangeNothing) {
    DistortionMesh m(3, 2);
    m.SetTextureRect(0, 0, 20, 10);
    DistortionMesh before(m);
    // Each pair lies outside columns 0..2 or rows 0..1, including huge negative and INT_MAX
    // values.
    const int bad[][2] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {3, 2}, {-100000, 5}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& b : bad) {
        m.SetZ(b[0], b[1], 0.9f);
        m.SetColor(b[0], b[1], 0);
        m.SetDisplacement(b[0], b[1], 5, 5, DISPLACE_FROM_GRID);
        // Out-of-range getters answer 0 and leave the output pointers unwritten.
        EXPECT_EQ(m.GetZ(b[0], b[1]), 0.0f);
        EXPECT_EQ(m.GetColor(b[0], b[1]), 0u);
        float dx = 7, dy = 7;
        m.GetDisplacement(b[0], b[1], &dx, &dy, DISPLACE_FROM_ORIGIN);
        EXPECT_EQ(dx, 7.0f);
        EXPECT_EQ(dy, 7.0f);
    }
    // All 6 nodes must match the copy taken before, byte for byte.
    EXPECT_EQ(std::memcmp(m.nodes, before.nodes, sizeof(Vertex) * 6), 0);
}

TEST(DistortionMesh, Assignment) {
    DistortionMesh a(3, 3);
    a.SetTextureRect(0, 0, 30, 30);
    a.SetColor(1, 1, 0xFF0000FF);
    // Self-assignment must keep the nodes intact.
    a = a;
    EXPECT_EQ(a.GetColor(1, 1), 0xFF0000FFu);
    DistortionMesh b(2, 5);
    b.SetBlendMode(BLENDMODE_COLORADD);
    // Assigning a differently shaped mesh takes its size, its cell size (30 / 2 = 15), its colours
    // and its blend mode.
    b = a;
    EXPECT_EQ(b.GetRows(), 3);
    EXPECT_EQ(b.GetCols(), 3);
    EXPECT_EQ(b.GetColor(1, 1), 0xFF0000FFu);
    EXPECT_EQ(b.cellWidth, 15.0f);
    EXPECT_EQ(b.GetBlendMode(), a.GetBlendMode());
    b.SetColor(1, 1, 0);
    EXPECT_EQ(a.GetColor(1, 1), 0xFF0000FFu);  // a deep copy
    DistortionMesh big(40, 40);
    // A 40 by 40 source needs 1600 nodes, more than the 9 that b holds, so assignment must give b
    // a larger array.
    b = big;
    EXPECT_EQ(b.GetCols(), 40);
    EXPECT_EQ(b.GetColor(39, 39), 0xFFFFFFFFu);
}

TEST(DistortionMesh, DegenerateSizesHaveNoCells) {
    // Zero and negative sizes, sizes with a single column or row, and INT_MAX by -1.
    for (auto [c, r] : {std::pair{0, 0}, {1, 1}, {1, 4}, {4, 1}, {0, 3}, {-3, 4}, {-5, -5}, {INT_MAX, -1}}) {
        DistortionMesh m(c, r);
        // Whatever size was asked for, the stored size is never negative.
        EXPECT_GE(m.GetCols(), 0);
        EXPECT_GE(m.GetRows(), 0);
        m.SetTextureRect(0, 0, 64, 64);
        // With fewer than two nodes along an axis there is no cell to share the rectangle among,
        // so the cell size on that axis stays 0.
        if (m.GetCols() < 2) {
            EXPECT_EQ(m.cellWidth, 0.0f);
        }
        if (m.GetRows() < 2) {
            EXPECT_EQ(m.cellHeight, 0.0f);
        }
        // Every operation must run on these meshes without touching memory outside them.
        m.Clear(0xFF000000, 0.5f);
        m.SetDisplacement(0, 0, 1, 1, DISPLACE_FROM_CENTER);
        m.Render(0, 0);
        DistortionMesh copy(m);
        copy = m;
    }
    // A single column still keeps all its rows, and its nodes can be displaced.
    DistortionMesh one(1, 3);
    EXPECT_EQ(one.GetRows(), 3);
    one.SetDisplacement(0, 2, 1, 2, DISPLACE_FROM_GRID);
    float dx, dy;
    one.GetDisplacement(0, 2, &dx, &dy, DISPLACE_FROM_GRID);
    EXPECT_EQ(dx, 1.0f);
    EXPECT_EQ(dy, 2.0f);
}

TEST(DistortionMesh, MoreThanAMillionNodesAreBuilt) {
    // 1025 * 1024 = 1,049,600 nodes, past a million; the ledger must hold exactly that many Vertex
    // records for the mesh.
    const uint64_t before = platform::ledger::Held(), bytes = 1025 * 1024 * sizeof(Vertex);
    {
        DistortionMesh m(1025, 1024);
        EXPECT_EQ(platform::ledger::Held(), before + bytes);
        ASSERT_EQ(m.GetCols(), 1025);
        ASSERT_EQ(m.GetRows(), 1024);
        EXPECT_EQ(m.GetColor(1024, 1023), 0xFFFFFFFFu);
        EXPECT_EQ(m.GetZ(1024, 1023), 0.5f);
        // Cells become 1024 / 1024 = 1 wide and 2046 / 1023 = 2 high, so the last node lands at
        // (1024, 2046).
        m.SetTextureRect(0, 0, 1024, 2046);
        ExpectNode(m, 1024, 1023, 1024.0f, 2046.0f);
        m.SetColor(1024, 1023, 0x80112233);
        DistortionMesh copy(m);
        EXPECT_EQ(copy.GetCols(), 1025);
        EXPECT_EQ(copy.GetColor(1024, 1023), 0x80112233u);
        // The copy adds a second full-size array.
        EXPECT_EQ(platform::ledger::Held(), before + 2 * bytes);
        // Assigning a 2 by 2 mesh gives back the copy's large array, leaving the original plus 4
        // nodes.
        copy = DistortionMesh(2, 2);
        EXPECT_EQ(platform::ledger::Held(), before + bytes + 4 * sizeof(Vertex));
    }
    // Both arrays are released when the meshes leave the scope.
    EXPECT_EQ(platform::ledger::Held(), before);
}

// True when the system refuses an allocation far beyond its memory instead of promising it.
static bool HugeAllocationsFail() {
    // Mode '0' is the heuristic and '2' the strict overcommit policy, while '1' promises any size;
    // without the file, as off Linux, the huge sizes are not tried.
    FILE* f = std::fopen("/proc/sys/vm/overcommit_memory", "r");
    if (!f) return false;
    int mode = std::fgetc(f);
    std::fclose(f);
    return mode == '0' || mode == '2';
}

TEST(DistortionMesh, MeshThatCannotBeHadIsEmptyAndLogged) {
    Engine* e = CreateEngine(ENGINE_VERSION);
    platform::headless::SetDebugEcho(false);
    // More bytes than an address holds; 2.3 GB, past the ledger whatever the system promises.
    std::vector<std::pair<int, int>> sizes = {{INT_MAX, INT_MAX}, {10000, 10000}, {10, 10}};
    // Sizes whose failure depends on the system refusing memory are added only when it does.
    if (HugeAllocationsFail()) sizes.insert(sizes.end(), {{100000, 100000}, {INT_MAX, 2}});
    const uint64_t before = platform::ledger::Held();
    // 10 x 10 nodes with a total one byte short of them.
    const uint64_t total = platform::ledger::SetTotal(before + 100 * sizeof(Vertex) - 1);
    // For every size the constructor must fail, leave a 0 by 0 mesh and log exactly one line
    // naming the size asked for.
    for (auto [c, r] : sizes) {
        platform::headless::ClearDebugOutput();
        DistortionMesh m(c, r);
        EXPECT_EQ(m.GetCols(), 0);
        EXPECT_EQ(m.GetRows(), 0);
        char line[96];
        std::snprintf(line, sizeof(line), "Can't allocate a distortion mesh of %d by %d nodes", c, r);
        EXPECT_EQ(platform::headless::DebugLines(), std::vector<std::string>{line});
        m.SetTextureRect(0, 0, 64, 64);
        m.Clear(0xFF000000, 0.5f);
        m.SetDisplacement(0, 0, 1, 1, DISPLACE_FROM_CENTER);
        // An empty mesh reads colour 0 at any node.
        EXPECT_EQ(m.GetColor(0, 0), 0u);
        m.Render(0, 0);
        DistortionMesh copy(m);
        DistortionMesh other(3, 3);
        other = m;
        EXPECT_EQ(other.GetCols(), 0);
        // A failed build holds nothing in the ledger, and neither do its copies.
        EXPECT_EQ(platform::ledger::Held(), before);
    }
    // SetTotal returned the previous total, which is restored here.
    platform::ledger::SetTotal(total);
    platform::headless::SetDebugEcho(true);
    e->System_Release();
}
