#include "platform/win32/win_profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/win32/regular_file.h"
#include "platform/win32/replace_file.h"
#include "platform/win32/win_path.h"

namespace {

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The whole file; false when it cannot be read or is larger than a settings file may be.
bool ReadText(const std::string& path, std::string& text) {
    uint64_t bytes = 0;
    FILE* f = platform::OpenRegularFileStream(path.c_str(), &bytes);
    if (!f) return false;
    bool ok = bytes <= platform::kMaxProfileFileBytes;
    if (ok) {
        text.reserve(static_cast<size_t>(bytes));
        char chunk[4096];
        size_t n;
        // A file that grows while it is read is held to the same size.
        while (ok && (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
            ok = text.size() + n <= platform::kMaxProfileFileBytes;
            if (ok) text.append(chunk, n);
        }
        ok = ok && std::ferror(f) == 0;
    }
    std::fclose(f);
    return ok;
}

// Calls visit(index, line) for the lines of text in order, each without its line break ("\n",
// or "\r\n"), until visit returns false. The result tells whether a line ended with "\r".
template <typename Visit>
bool ForEachLine(std::string_view text, Visit visit) {
    bool crlf = false;
    size_t start = 0, index = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            crlf = true;
        }
        if (!visit(index++, line)) break;
        start = end + 1;
    }
    return crlf;
}

// Section name of a "[name]" line, or false for any other line.
bool SectionOf(std::string_view line, std::string_view& name) {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// Key and raw value of a "key=value" line.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = line.substr(eq + 1);
    return true;
}

std::string_view Unquote(std::string_view raw) {
    std::string_view v = Trim(raw);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    return v;
}

DWORD CopyOut(std::string_view text, LPSTR buffer, DWORD size) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// The file's text with key in section set to value (null: the key deleted; a null key: the
// section deleted), or false when nothing is to change or the result would be larger than a
// settings file may be (`tooBig` set then).
bool Edited(const std::string& text, const char* section, const char* key, const char* value, std::string& out,
            bool& tooBig) {
    tooBig = false;
    constexpr size_t kNone = static_cast<size_t>(-1);
    // Where the first matching section begins and ends, the key's line in it, and the last
    // line of it that is not blank; and the text's lines, all counted in the one pass.
    size_t header = kNone, bodyEnd = kNone, found = kNone, lastFilled = kNone;
    bool lastBlank = true;
    size_t lines = 0;
    const bool crlf = ForEachLine(text, [&](size_t i, std::string_view line) {
        lines = i + 1;
        std::string_view name, k, v;
        const bool isSection = SectionOf(line, name);
        lastBlank = Trim(line).empty();
        if (header == kNone) {
            if (isSection && EqualNoCase(name, section)) header = i;
        } else if (bodyEnd == kNone) {
            if (isSection) {
                bodyEnd = i;
            } else {
                if (key && found == kNone && KeyOf(line, k, v) && EqualNoCase(k, key)) found = i;
                if (!lastBlank) lastFilled = i;
            }
        }
        return true;
    });
    if (bodyEnd == kNone) bodyEnd = lines;

    const size_t entryBytes = key && value ? std::strlen(key) + 1 + std::strlen(value) : 0;
    const size_t sectionBytes = std::strlen(section);
    if (entryBytes > platform::kMaxProfileFileBytes || sectionBytes > platform::kMaxProfileFileBytes)
        return tooBig = true, false;
    std::string entry;
    if (key && value) entry = std::string(key) + "=" + value;

    size_t insertAt = kNone, dropFrom = kNone, dropTo = kNone;
    bool replace = false, append = false;
    if (header == kNone) {
        if (!key || !value) return false;  // nothing to delete
        append = true;
    } else if (!key) {
        dropFrom = header, dropTo = bodyEnd;
    } else if (found != kNone) {
        if (value)
            replace = true;
        else
            dropFrom = found, dropTo = found + 1;
    } else if (value) {
        insertAt = lastFilled != kNone ? lastFilled + 1 : header + 1;
    }

    const std::string_view eol = crlf ? "\r\n" : "\n";
    out.clear();
    out.reserve(std::min<size_t>(text.size() + entryBytes + sectionBytes + 8, platform::kMaxProfileFileBytes));
    auto emit = [&](std::string_view line) {
        if (out.size() + line.size() + eol.size() > platform::kMaxProfileFileBytes) tooBig = true;
        if (tooBig) return;
        out.append(line);
        out.append(eol);
    };
    ForEachLine(text, [&](size_t i, std::string_view line) {
        if (i == insertAt) emit(entry);
        if (i >= dropFrom && i < dropTo) return !tooBig;
        emit(replace && i == found ? std::string_view(entry) : line);
        return !tooBig;
    });
    if (insertAt == lines) emit(entry);
    if (append) {
        if (!lastBlank) emit("");
        emit(std::string("[") + section + "]");
        emit(entry);
    }
    return !tooBig;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    const std::string_view fallback = defaultValue ? defaultValue : "";
    if (!section || !key || !fileName) return CopyOut(fallback, buffer, size);
    try {
        std::string text;
        if (!ReadText(platform::TranslatePath(fileName), text)) return CopyOut(fallback, buffer, size);
        std::string_view result = fallback;
        bool inSection = false;
        ForEachLine(text, [&](size_t, std::string_view line) {
            std::string_view name, k, v;
            if (SectionOf(line, name)) {
                inSection = EqualNoCase(name, section);
            } else if (inSection && KeyOf(line, k, v) && EqualNoCase(k, key)) {
                result = Unquote(v);
                return false;
            }
            return true;
        });
        return CopyOut(result, buffer, size);
    } catch (const std::exception&) {  // no memory for the file's text
        return CopyOut(fallback, buffer, size);
    }
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName) return FALSE;
    try {
        std::string path = platform::TranslatePath(fileName);
        if (path.empty()) return FALSE;
        // A named pipe or a device is neither read nor written: opening it could wait for ever.
        if (platform::ExistsAsNonRegular(path.c_str())) return FALSE;
        std::string text;
        // A file that is there but cannot be read, or is too large to be a settings file, is not
        // replaced by one holding only the new line.
        if (!ReadText(path, text)) {
            struct stat st;
            if (stat(path.c_str(), &st) == 0 || errno != ENOENT) return FALSE;
            text.clear();
        }
        std::string out;
        bool tooBig = false;
        if (!Edited(text, section, key, value, out, tooBig)) return tooBig ? FALSE : TRUE;
        return platform::ReplaceFileContents(path, out.data(), out.size()) ? TRUE : FALSE;
    } catch (const std::exception&) {  // no memory for the file's text or the new one
        return FALSE;
    }
}
