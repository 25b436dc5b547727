// POSIX directories, for the native tests and tools: paths are wide text of UTF-8 names.
// Names beginning with a dot count as hidden, symbolic links as reparse points.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <cwchar>

#include "show/FileSystem.h"

namespace corvelle {
namespace {

// Takes each wide character as one code point and does not join surrogate pairs. U+00E9, for
// example, becomes the bytes C3 A9.
std::string ToUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Invalid sequences come out as U+FFFD, one per byte.
std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The length announced by the lead byte, or 0 when the byte cannot begin a sequence.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n != 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto f = static_cast<unsigned char>(text[i + k]);
      ok = (f >> 6) == 2;
      c = c << 6 | (f & 0x3F);
    }
    out += ok ? static_cast<wchar_t>(c) : L'\uFFFD';
    // After a bad sequence only its first byte is skipped, so a valid character right behind it is
    // still found.
    i += ok ? n : 1;
  }
  return out;
}

// Owns the open DIR and closes it when destroyed. The pointer must not be null; OpenDirectory
// checks that before making one. The path is kept because readdir gives bare names.
class TPosixDirectory final : public TDirectoryReader {
 public:
  TPosixDirectory(DIR* dir, std::string path) : dir_(dir), path_(std::move(path)) {}
  ~TPosixDirectory() override { closedir(dir_); }
  bool Next(TDirEntry& entry) override {
    const dirent* e = readdir(dir_);
    // readdir returns null both at the end and on an error, so the two look the same to the
    // caller.
    if (!e) return false;
    const std::string name = e->d_name;
    // Clears the flags left from the previous entry when the caller reuses one object.
    entry = TDirEntry{};
    entry.Name = FromUtf8(name);
    // "." and ".." are passed on as well, and count as hidden by this rule.
    entry.Hidden = !name.empty() && name[0] == '.';
    struct stat st {};
    // Uses the name's raw bytes, since one with U+FFFD in it would not convert back to the same
    // file. lstat describes a link itself, so a link to a directory has Reparse set but not
    // Directory. If it fails, the entry is still returned with its name and Hidden.
    if (lstat((path_ + "/" + name).c_str(), &st) == 0) {
      entry.Reparse = S_ISLNK(st.st_mode);
      entry.Directory = S_ISDIR(st.st_mode);
      // Whatever is not a directory, regular file or link, such as a socket, pipe or device.
      entry.System = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    }
    return true;
  }

 private:
  DIR* dir_;
  std::string path_;
};

class TPosixFileSystem final : public TFileSystem {
 public:
  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
    const std::string p = ToUtf8(path);
    DIR* dir = opendir(p.c_str());
    if (!dir) return nullptr;
    return std::make_unique<TPosixDirectory>(dir, p);
  }
  bool ReadFile(const std::wstring& path, size_t maxBytes, std::vector<uint8_t>& data) override {
    data.clear();
    FILE* f = std::fopen(ToUtf8(path).c_str(), "rb");
    if (!f) return false;
    struct stat st {};
    // The open file itself is examined, so the checks apply to the file that is read. The size is
    // compared with maxBytes before any memory is taken for it.
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
      data.resize(static_cast<size_t>(st.st_size));
      // A short read counts as failure; an empty file succeeds with no data.
      ok = std::fread(data.data(), 1, data.size(), f) == data.size();
    }
    std::fclose(f);
    if (!ok) data.clear();
    return ok;
  }
  std::optional<TCalendarDate> ModifiedDate(const std::wstring& path) override {
    struct stat st {};
    std::tm local{};
    // Unlike lstat above, stat follows a link and gives the date of its target.
    if (stat(ToUtf8(path).c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &local)) return std::nullopt;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    return TCalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  wchar_t Separator() const override { return L'/'; }
};

}  // namespace

TFileSystem& PlatformFileSystem() {
  // Made on the first call and shared by all callers; it holds no data of its own.
  static TPosixFileSystem files;
  return files;
}

}  // namespace corvelle
