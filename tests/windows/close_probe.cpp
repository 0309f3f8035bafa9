// A test program: sheetfix's editor, its save and its closing notes as in
// sheetfix.exe, with the console's close sent at the last moment of the
// save, past its commit point: just before the save dismisses the ends
// that waited for it.
//
//   closeprobe   (standard input: the editor's lines; a Windows pipe)
//
// The close comes as the system sends it, on a thread of its own through
// the process's control handlers (kernel32's CtrlRoutine). The run must
// then say that the file was saved and end with status 0, as a hangup
// there does on POSIX, and no sooner: after the editor, the probe gives
// the close's thread a while in which ending the process would be seen.
#include <windows.h>

#include <cstdio>

#include "console/platform/platform.hpp"
#include "sheetfix/main_flow.hpp"

namespace {

HANDLE gCloseThread = nullptr;

void sendCloseAndWaitForIt() {
  console::TerminationHold::beforeDismissTakes = nullptr;
  using Routine = DWORD(WINAPI*)(LPVOID);
  const auto routine = reinterpret_cast<Routine>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
  if (routine == nullptr) {
    std::fputs("closeprobe: no CtrlRoutine to send a close with\n", stderr);
    ExitProcess(97);
  }
  gCloseThread =
      CreateThread(nullptr, 0, routine,
                   reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(CTRL_CLOSE_EVENT)), 0, nullptr);
  // The close is under way once it waits for the save's hold.
  for (int waited = 0; console::TerminationHold::pending() == 0; waited += 5) {
    if (waited > 30000) {
      std::fputs("closeprobe: the close never arrived\n", stderr);
      ExitProcess(98);
    }
    Sleep(5);
  }
}

// After the editor, however it ends: a close that ends the process once
// the save's hold has gone would do it now.
struct GiveTheCloseItsChance {
  ~GiveTheCloseItsChance() {
    if (gCloseThread != nullptr) WaitForSingleObject(gCloseThread, 3000);
  }
};

}  // namespace

int main() {
  console::TerminationHold::beforeDismissTakes = sendCloseAndWaitForIt;
  return console::runOnTerminal("sheetfix", [](console::Console& console) {
    const GiveTheCloseItsChance after;
    sheetfix::runEditor(console, {});
  });
}
