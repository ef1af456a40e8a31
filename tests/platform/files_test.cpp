/*
 * Tests the Win32 file layer over a case-sensitive file system. It covers how Windows-style paths
 * map to names on disk, opening and reading through file handles, and directory searches with
 * FindFirstFileA/FindNextFileA. It also tests the wildcard matcher those searches use. The Walk
 * helper drives one whole search and gives back the names in the order the calls return them.
 * Counters from the platform layer check that every opened handle is closed again and that folders
 * are listed only when needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/resources_support.h"

namespace {

using restest::ScratchFolder;

// Runs one full search and returns the names. When attrs is given, each name's attributes go at
// the same index. When the first call finds nothing, the result is empty and there is no handle to
// close.
std::vector<std::string> Walk(const std::string& pattern, std::vector<DWORD>* attrs = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(d.cFileName);
        if (attrs) attrs->push_back(d.dwFileAttributes);
    } while (FindNextFileA(h, &d));
    // EXPECT and not ASSERT, because gtest's ASSERT macros may only be used in functions returning
    // void.
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(FilesTranslatePath, DriveBackslashesAndCaseInsensitiveComponents) {
    ScratchFolder dir("files_tp");
    dir.Write("Data/Sub/Tamble.res", "x");
    std::string win = dir.WinPath();
    // Each part is matched without regard to case and comes back spelled as on disk: DATA becomes
    // Data, sub becomes Sub, TAMBLE.RES becomes Tamble.res.
    EXPECT_EQ(platform::TranslatePath((win + "DATA\\sub\\TAMBLE.RES").c_str()), dir.path() + "Data/Sub/Tamble.res");
    // A drive prefix before the absolute path is dropped, and forward and back slashes may be
    // mixed.
    EXPECT_EQ(platform::TranslatePath(("C:" + win + "data/SUB\\tamble.res").c_str()),
              dir.path() + "Data/Sub/Tamble.res");
    // A missing last part keeps its spelling (a file about to be created); so does
    // everything below a missing folder.
    EXPECT_EQ(platform::TranslatePath((win + "data\\New.ini").c_str()), dir.path() + "Data/New.ini");
    // Since "nope" is not found, both it and SUB below it keep the spelling given.
    EXPECT_EQ(platform::TranslatePath((win + "nope\\SUB").c_str()), dir.path() + "nope/SUB");
    // A null path gives an empty string, and a relative path only has its separators turned.
    EXPECT_EQ(platform::TranslatePath(nullptr), "");
    EXPECT_EQ(platform::TranslatePath("rel\\x"), "rel/x");
}

TEST(FilesTranslatePath, DotPartsAreResolvedByTheText) {
    ScratchFolder dir("files_dots");
    dir.Write("Data/file.txt", "x");
    std::string win = dir.WinPath();
    // The folder before ".." need not exist: the text alone decides.
    EXPECT_EQ(platform::TranslatePath((win + "nosuch\\..\\DATA\\.\\File.TXT").c_str()), dir.path() + "Data/file.txt");
    EXPECT_EQ(platform::TranslatePath((win + "data\\a\\b\\..\\..\\file.txt").c_str()), dir.path() + "Data/file.txt");
    EXPECT_EQ(platform::TranslatePath("\\..\\..\\tmp"), "/tmp");  // ".." at the root stays there
    // The first ".." cancels "a". The second has nothing left to cancel in a relative path, so it
    // stays, and the trailing separator is kept.
    EXPECT_EQ(platform::TranslatePath("a\\..\\..\\b\\"), "../b/");
    // When every part cancels, the result is "." rather than an empty string.
    EXPECT_EQ(platform::TranslatePath("a\\.."), ".");
    // A drive letter with no path after it gives an empty string.
    EXPECT_EQ(platform::TranslatePath("C:"), "");

    // Opening a file goes through the same resolution, so a missing folder before ".." does not
    // stop the open.
    HANDLE h = CreateFileA((win + "gone\\..\\data\\file.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // The search resolves its folder the same way and lists "." and ".." first.
    EXPECT_EQ(Walk(win + "gone\\..\\data\\*.*"), (std::vector<std::string>{".", "..", "file.txt"}));
}

TEST(FilesTranslatePath, ExactNameWinsOverOtherCase) {
    ScratchFolder dir("files_tp2");
    dir.Write("abc", "1");
    dir.Write("ABC", "2");
    dir.Write("Abc", "3");
    // Three names that differ only in case can sit side by side here, and an exact spelling picks
    // its own file.
    EXPECT_EQ(platform::TranslatePath((dir.WinPath() + "ABC").c_str()), dir.path() + "ABC");
    // Without an exact match the first name in byte order is taken.
    EXPECT_EQ(platform::TranslatePath((dir.WinPath() + "aBC").c_str()), dir.path() + "ABC");
    // A folder is listed only for a part not found under its exact name.
    long listed = platform::CaseBlindListingCount();
    // An exact match is found without listing the folder, so the counter stays where it was.
    EXPECT_EQ(platform::TranslatePath((dir.WinPath() + "Abc").c_str()), dir.path() + "Abc");
    EXPECT_EQ(platform::CaseBlindListingCount(), listed);
    // "aBc" has no exact match, so one listing is made. In byte order "ABC" < "Abc" < "abc", since
    // 'B' (0x42) < 'b' (0x62), so "ABC" is taken.
    EXPECT_EQ(platform::TranslatePath((dir.WinPath() + "aBc").c_str()), dir.path() + "ABC");
    EXPECT_EQ(platform::CaseBlindListingCount(), listed + 1);
}

TEST(FilesRead, WholeFileEmptyFileAndBalances) {
    ScratchFolder dir("files_rd");
    // The explicit length of 6 keeps the embedded NUL, so the read is checked on binary data.
    dir.Write("a.bin", std::string("he\0llo", 6));
    dir.Write("empty", "");
    // The open-handle count shows whether each open is matched by exactly one close.
    int before = platform::OpenFileHandleCount();

    HANDLE h = CreateFileA((dir.WinPath() + "A.BIN").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::OpenFileHandleCount(), before + 1);
    // Set to 77 first, to prove the call writes 0 into the high half.
    DWORD high = 77;
    EXPECT_EQ(GetFileSize(h, &high), 6u);
    EXPECT_EQ(high, 0u);
    char buf[16] = {};
    // Set to 99 first, to prove the call overwrites the count it reports.
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(h, buf, 6, &got, nullptr));
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::memcmp(buf, "he\0llo", 6), 0);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));  // already closed

    h = CreateFileA((dir.WinPath() + "empty").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    0x10000080, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    got = 5;
    // A zero-byte read of an empty file succeeds and sets the count to 0.
    EXPECT_TRUE(ReadFile(h, buf, 0, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(platform::OpenFileHandleCount(), before);
}

TEST(FilesRead, DirectoriesMissingFilesAndFaults) {
    ScratchFolder dir("files_bad");
    dir.MakeFolder("folder");
    dir.Write("f", "abc");
    auto open = [](const std::string& p) {
        return CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0x10000080, nullptr);
    };
    // A folder cannot be opened as a file, and neither can a missing name or an empty path.
    EXPECT_EQ(open(dir.WinPath() + "folder"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open(dir.WinPath() + "missing"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open(""), INVALID_HANDLE_VALUE);
    // GetFileSize on an invalid handle gives INVALID_FILE_SIZE, and a read through a null handle
    // fails.
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    DWORD got = 1;
    char c;
    EXPECT_FALSE(ReadFile(nullptr, &c, 1, &got, nullptr));

    HANDLE h = open(dir.WinPath() + "f");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // While the failure switch is on, a read fails even on a valid handle. Turning it off lets the
    // same handle read normally again.
    platform::SetReadFileFails(true);
    char buf[4];
    EXPECT_FALSE(ReadFile(h, buf, 3, &got, nullptr));
    platform::SetReadFileFails(false);
    EXPECT_TRUE(ReadFile(h, buf, 3, &got, nullptr));
    EXPECT_EQ(got, 3u);
    CloseHandle(h);
}

TEST(FilesSearch, WildcardsCaseSortingFoldersAndDots) {
    ScratchFolder dir("files_find");
    for (const char* n : {"shot001.bmp", "SHOTabc.BMP", "shot12.bmp", "shot0001.bmp", "zeta.txt", "Alpha.txt"})
        dir.Write(n, "x");
    dir.MakeFolder("sub");
    std::string w = dir.WinPath();

    // Each "?" takes exactly one character and case is ignored. "shot12" is too short and
    // "shot0001" too long. Results sort in byte order, so 'S' comes before 's'.
    EXPECT_EQ(Walk(w + "shot???.bmp"), (std::vector<std::string>{"SHOTabc.BMP", "shot001.bmp"}));
    EXPECT_EQ(Walk(w + "*.TXT"), (std::vector<std::string>{"Alpha.txt", "zeta.txt"}));
    EXPECT_EQ(Walk(w + "shot*"),
              (std::vector<std::string>{"SHOTabc.BMP", "shot0001.bmp", "shot001.bmp", "shot12.bmp"}));
    // Only "Alpha.txt" has a p with a t after it. The shot files end in "bmp", with no t after the
    // p.
    EXPECT_EQ(Walk(w + "*p*t*"), (std::vector<std::string>{"Alpha.txt"}));

    std::vector<DWORD> attrs;
    // Nine entries: ".", "..", the six files and "sub".
    std::vector<std::string> all = Walk(w + "*", &attrs);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], ".");
    EXPECT_EQ(all[1], "..");
    EXPECT_EQ(all.back(), "zeta.txt");
    for (size_t i = 0; i < all.size(); ++i) {
        // Only ".", ".." and the folder carry the directory attribute.
        bool isDir = all[i] == "." || all[i] == ".." || all[i] == "sub";
        EXPECT_EQ((attrs[i] & FILE_ATTRIBUTE_DIRECTORY) != 0, isDir) << all[i];
    }
}

TEST(FilesSearch, NothingMatchingMissingFolderAndClosing) {
    ScratchFolder dir("files_none");
    dir.Write("a.txt", "x");
    int before = platform::OpenFindHandleCount();
    WIN32_FIND_DATAA d;
    EXPECT_EQ(FindFirstFileA((dir.WinPath() + "*.bmp").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA((dir.WinPath() + "nofolder\\*").c_str(), &d), INVALID_HANDLE_VALUE);
    // A path ending in a separator has an empty last part to match.
    EXPECT_EQ(FindFirstFileA((dir.WinPath()).c_str(), &d), INVALID_HANDLE_VALUE);  // no wildcard part
    EXPECT_EQ(platform::OpenFindHandleCount(), before);

    // A pattern with no wildcard is matched case-blind and reported under the stored name, with
    // its size.
    HANDLE h = FindFirstFileA((dir.WinPath() + "A.TXT").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(d.cFileName, "a.txt");
    EXPECT_EQ(d.nFileSizeLow, 1u);
    EXPECT_EQ(platform::OpenFindHandleCount(), before + 1);
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_FALSE(FindNextFileA(h, &d));  // stays at the end
    EXPECT_TRUE(FindClose(h));
    // A closed handle cannot be closed again or searched further.
    EXPECT_FALSE(FindClose(h));
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_EQ(platform::OpenFindHandleCount(), before);
}

TEST(FilesSearch, WildcardMatcher) {
    using platform::WildcardMatch;
    EXPECT_TRUE(WildcardMatch("*", ""));
    EXPECT_TRUE(WildcardMatch("a*b*c", "aXXbYYc"));
    EXPECT_TRUE(WildcardMatch("a*b*c", "abbbc"));
    // The last "c" must end the name, so the trailing "x" is not covered.
    EXPECT_FALSE(WildcardMatch("a*b*c", "abcx"));
    EXPECT_FALSE(WildcardMatch("?", ""));
    EXPECT_TRUE(WildcardMatch("??", "Ab"));
    EXPECT_FALSE(WildcardMatch("??", "Abc"));
    // Matching ignores case.
    EXPECT_TRUE(WildcardMatch("*.BMP", "x.bmp"));
    EXPECT_FALSE(WildcardMatch("*.bmp", "x.bmpx"));
}

TEST(FilesSearch, DotStarMatchesNamesWithAndWithoutADot) {
    using platform::WildcardMatch;
    for (const char* name : {"README", "a.txt", "archive.tar.gz", ".hidden", ".", "..", "x."})
        EXPECT_TRUE(WildcardMatch("*.*", name)) << name;
    // A dot followed only by stars, or ending the pattern, also matches the end of the name.
    EXPECT_TRUE(WildcardMatch("readme.*", "README"));
    EXPECT_TRUE(WildcardMatch("readme.*", "readme.md"));
    EXPECT_FALSE(WildcardMatch("readme.*", "readmex"));
    // A dot followed only by stars may match the end of the name.
    EXPECT_TRUE(WildcardMatch("a.**", "a"));
    // Here the dot is followed by "b", so it must match a literal dot.
    EXPECT_FALSE(WildcardMatch("a.*b", "a"));
    // A star before a dot stops at the name's last dot, so "*." takes only names without one.
    EXPECT_TRUE(WildcardMatch("*.", "Makefile"));
    EXPECT_FALSE(WildcardMatch("*.", "a.txt"));
    EXPECT_FALSE(WildcardMatch("*.", "archive.tar.gz"));
    EXPECT_TRUE(WildcardMatch("*.gz", "archive.tar.gz"));
    // Here the dot before "tar" serves, so a star followed by more than a lone dot is not held to
    // the last dot.
    EXPECT_TRUE(WildcardMatch("*.t*", "archive.tar.gz"));
    // "?" stays exactly one character.
    EXPECT_FALSE(WildcardMatch("shot???.bmp", "shot1.bmp"));
    // The three "?" take "1.2", since a dot counts as one character.
    EXPECT_TRUE(WildcardMatch("shot???.bmp", "shot1.2.bmp"));
    // Long names and many stars match in time.
    std::string longName(250, 'a');
    // With 250 letters and twelve stars, trying every split would take far too long, so a bounded
    // running time is expected.
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", longName.c_str()));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*", longName.c_str()));

    ScratchFolder dir("files_dotstar");
    dir.Write("README", "x");
    dir.Write("b.txt", "x");
    dir.MakeFolder("sub");
    // A real folder is sorted in byte order: 'R' (0x52) < 'b' (0x62) puts "README" before "b.txt".
    EXPECT_EQ(Walk(dir.WinPath() + "*.*"), (std::vector<std::string>{".", "..", "README", "b.txt", "sub"}));
    // "*." keeps "." and "..", plus "README" and "sub", which have no dot, and leaves out "b.txt".
    EXPECT_EQ(Walk(dir.WinPath() + "*."), (std::vector<std::string>{".", "..", "README", "sub"}));
}

}  // namespace
