// Text from the outside (an argument, a file name) made safe to show in a
// line on standard error.
#pragma once

#include <string>
#include <string_view>

namespace console {

// An argument as shown in a complaint: quoted, printable ASCII kept, other
// bytes as \xNN, so a stray control character cannot upset the terminal.
std::string quoteArgument(std::string_view argument);

// A file name in a line on standard error, quoted as a shell would need it:
// as it is when it holds nothing special ("HERO.vok"), else in single
// quotes, with control bytes and bytes that are no UTF-8 written as $'\n'
// or $'\351' between the quoted parts ("'a'$'\n''b'"), so no raw control
// byte reaches the terminal and the name can be pasted back.
std::string quoteFileName(std::string_view name);

}  // namespace console
