// Screenshots: the screen's back buffer saved as a BMP file.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/engine_impl.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

// The number n when name is "shot%03d.bmp" formatted with n, without regard to case (as names
// are matched); -1 for any other name.
int ShotNumber(const char* name) {
    const size_t length = std::strlen(name);
    if (length < 11 || strncasecmp(name, "shot", 4) != 0 || strcasecmp(name + length - 4, ".bmp") != 0) return -1;
    const size_t digits = length - 8;
    if (digits > 9 || (digits > 3 && name[4] == '0')) return -1;
    int n = 0;
    for (size_t i = 4; i < 4 + digits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The next name of the numbered series, from one listing of the application folder. The count
// of files matching "shot???.bmp" is the number unless that name is taken (a gap in the series,
// four-digit numbers the wildcard does not see, or a folder of that name): then the next free
// number follows, so an existing shot is never replaced and the shot is not lost.
void NextShotName(EngineImpl* e, char (&shortName)[32]) {
    char pattern[MAX_PATH];
    std::snprintf(pattern, sizeof(pattern), "%s", e->Resource_FullPath("shot*.bmp"));
    int count = 0;
    std::vector<int> taken;
    WIN32_FIND_DATAA data;
    HANDLE find = pattern[0] ? FindFirstFileA(pattern, &data) : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const bool file = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            if (file && platform::WildcardMatch("shot???.bmp", data.cFileName)) count++;
            const int n = ShotNumber(data.cFileName);
            if (n >= 0) taken.push_back(n);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    std::sort(taken.begin(), taken.end());
    int number = count;
    for (int n : taken)
        if (n == number) number++;
    std::snprintf(shortName, sizeof(shortName), "shot%03d.bmp", number);
}

}  // namespace

void EngineImpl::System_Screenshot(const char* filename) {
    char name[MAX_PATH];

    if (!filename) {
        char shortName[32];
        try {
            NextShotName(this, shortName);
        } catch (const std::exception&) {  // no memory for the folder's names
            System_Log("Can't save screenshot: no memory to choose its name");
            return;
        }
        const char* full = Resource_FullPath(shortName);
        if (!full[0]) return;
        snprintf(name, sizeof(name), "%s", full);
        filename = name;
    }

    if (!d3dDevice) return;

    IDirect3DSurface9* surface = nullptr;
    if (FAILED(d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) || !surface) return;
    // The caller learns nothing of a failed save; the file it would have replaced stays whole.
    if (FAILED(D3DXSaveSurfaceToFileA(filename, D3DXIFF_BMP, surface, nullptr, nullptr)))
        System_Log("Can't save screenshot: %s", filename);
    surface->Release();
}
