// A second process for the start-up tests: holds a file the way a running
// program holds it. "hold PATH" opens the file for reading and writing with
// no sharing; "load PATH" loads it as a library. It then writes "R" (or "F"
// when that failed) on standard output and keeps the file until a byte or the
// end arrives on standard input, so the test orders every step through pipes.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  DWORD count = 0;
  if (argc != 3) return 2;
  HANDLE file = INVALID_HANDLE_VALUE;
  HMODULE library = nullptr;
  if (std::strcmp(argv[1], "hold") == 0)
    file = ::CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  else if (std::strcmp(argv[1], "load") == 0)
    library = ::LoadLibraryA(argv[2]);
  const bool holding = file != INVALID_HANDLE_VALUE || library != nullptr;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), holding ? "R" : "F", 1, &count, nullptr);
  if (!holding) return 1;
  char byte = 0;
  ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (library) ::FreeLibrary(library);
  return 0;
}
