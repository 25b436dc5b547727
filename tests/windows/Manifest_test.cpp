// The program's manifest, which this test program carries as corvelle.scr does (the same
// resource script): the Windows versions it declares, and what a version query then returns.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

namespace corvelle {
namespace {

// The manifest as the executable carries it: resource 1 of type RT_MANIFEST.
std::string Manifest() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, SizeofResource(nullptr, found)) : std::string();
}

struct TSupportedOS {
  const char* name;
  const char* id;
};

void PrintTo(const TSupportedOS& os, std::ostream* out) {
  *out << os.name;
}

class ManifestDeclares : public testing::TestWithParam<TSupportedOS> {};

TEST_P(ManifestDeclares, TheWindowsVersionAsSupported) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("<supportedOS Id=\"" + std::string(GetParam().id) + "\"/>"), std::string::npos)
      << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Versions, ManifestDeclares,
                         testing::Values(TSupportedOS{"Windows10And11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
                                         TSupportedOS{"Windows8_1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
                                         TSupportedOS{"Windows8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
                                         TSupportedOS{"Windows7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}),
                         [](const testing::TestParamInfo<TSupportedOS>& info) { return std::string(info.param.name); });

// The folder of this test program, where the probe is built too.
std::wstring OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Runs a program and returns its exit code, or -1 when it cannot be started or does not end.
int RunAndWait(const std::wstring& program) {
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Windows 10 and 11 tell a program that declares no Windows versions that it runs on
// Windows 8 (6.2); one that declares them is told the truth. Wine does the same under its
// Windows 10 setting, which the probe gets for itself alone (Wine's per-program defaults).
TEST(Manifest, UnderWindows10TheProgramIsToldTheSystemsRealVersion) {
  const wchar_t* key = L"Software\\Wine\\AppDefaults\\corvelle-version-probe.exe";
  HKEY appDefaults = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &appDefaults, nullptr),
            ERROR_SUCCESS);
  const wchar_t version[] = L"win10";
  RegSetValueExW(appDefaults, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
  RegCloseKey(appDefaults);

  const int code = RunAndWait(OwnFolder() + L"corvelle-version-probe.exe");
  RegDeleteKeyW(HKEY_CURRENT_USER, key);
  EXPECT_NE(code, 2) << "the probe did not run on Windows 10";
  EXPECT_EQ(code, 0) << "GetVersionEx reported another version than the system's";
}

}  // namespace
}  // namespace corvelle
