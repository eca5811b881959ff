// The MSI's custom action RefuseWhileRunning (folder-analyzer.wxs), built
// into a DLL by make-msi.sh: before the installer changes anything, on an
// install, an upgrade or an uninstall, it finds out whether the program in
// INSTALLDIR is running. A running program cannot be opened for writing:
// Windows locks the file of a running program. While it runs, the message
// offers Retry and Cancel; Cancel, and every silent run (/qn, where no one
// can answer), fails the installation with nothing changed (msiexec's status
// 1603). Without it, Windows Installer would replace the locked files at the
// next restart and every other file at once, a copy of two versions until
// then.
#include <windows.h>
// After windows.h, which it needs.
#include <msiquery.h>

namespace {

// True while the file at PATH is there and cannot be opened for writing.
bool locked(const wchar_t* path) {
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RefuseWhileRunning(MSIHANDLE session) {
  // INSTALLDIR ends with a backslash, as every folder property does.
  wchar_t path[MAX_PATH + 1] = {};
  const wchar_t program[] = L"folder_analyzer.exe";
  DWORD length = MAX_PATH + 1 - (sizeof program / sizeof program[0]);
  if (MsiGetPropertyW(session, L"INSTALLDIR", path, &length) != ERROR_SUCCESS || length == 0) {
    return ERROR_SUCCESS;
  }
  lstrcatW(path, program);
  while (locked(path)) {
    MSIHANDLE message = MsiCreateRecord(1);
    MsiRecordSetStringW(message, 0, L"[1]");
    MsiRecordSetStringW(message, 1,
                        L"Folder and Subfolder Analyzer is running. Close it, then press Retry.");
    const int answer = MsiProcessMessage(
        session,
        static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_RETRYCANCEL | MB_ICONWARNING),
        message);
    MsiCloseHandle(message);
    if (answer != IDRETRY) {
      return ERROR_INSTALL_FAILURE;
    }
  }
  return ERROR_SUCCESS;
}
