// HOLDER.EXE, a test aid: `HOLDER mode command line` opens patchlib.dat in the current folder,
// runs the command line with the same standard streams while it holds the file, and exits
// with the command's exit code (255 when it could not be run or the file not opened).
// Mode `alone` holds it for reading and shares it with nobody; `writing` holds it for writing
// and lets others read it, but only those that share it for writing in turn.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

char command[1024];

bool same_word(const char *text, const char *word) {
  while (*word != '\0' && *text == *word) ++text, ++word;
  return *word == '\0' && (*text == ' ' || *text == '\0');
}

const char *skip_blanks(const char *text) {
  while (*text == ' ') ++text;
  return text;
}

// Skips the first word of a command line, quoted or not.
const char *skip_word(const char *text) {
  if (*text == '"') {
    for (++text; *text != '\0' && *text != '"'; ++text) {
    }
    return *text == '"' ? text + 1 : text;
  }
  while (*text != '\0' && *text != ' ') ++text;
  return text;
}

HANDLE hold(const char *mode) {
  if (same_word(mode, "alone"))
    return CreateFileA("patchlib.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (same_word(mode, "writing"))
    return CreateFileA("patchlib.dat", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  return INVALID_HANDLE_VALUE;
}

DWORD run(char *command_line) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return 255;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

int main() {
  const char *mode = skip_blanks(skip_word(GetCommandLineA()));
  const char *rest = skip_blanks(skip_word(mode));
  unsigned length = 0;
  while (rest[length] != '\0' && length + 1 < sizeof command) {
    command[length] = rest[length];
    ++length;
  }
  const HANDLE file = hold(mode);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(255);
  const DWORD status = run(command);
  CloseHandle(file);
  ExitProcess(status);
}
