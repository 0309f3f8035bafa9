#include "console/terminal.hpp"
#include "pathtime/driver.hpp"

int main() {
  return console::runOnTerminal("PATHTIME",
                                [](console::Console& console) { pathtime::RunPathTime(console); });
}
