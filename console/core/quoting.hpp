// Text from the outside (an argument, a file name, a key of a document)
// made safe to show in a line on standard error.
#pragma once

#include <string>
#include <string_view>

namespace console {

// An argument as shown in a complaint: quoted, printable ASCII kept, other
// bytes as \xNN, so a stray control character cannot upset the terminal.
std::string quoteArgument(std::string_view argument);

// A name in a line on standard error, written as a shell would need it to
// read it back, the way `ls --quoting-style=shell-escape` shows it in the
// same locale: as it is when it holds nothing special ("HERO.vok"), else in
// single quotes ("'a b'"), or in double quotes when a single quote is all
// that needs them ("\"it's\""). What the locale cannot print is written as
// $'\ooo' between the quoted parts ("'a'$'\n''b'"): C0 controls and DEL,
// bytes that are no UTF-8, characters the C library calls unprintable (the
// C1 controls U+0080..U+009F among them), and, when the locale's character
// set is not UTF-8, every byte of 0x80 and above. So no control reaches the
// terminal, and the name can be pasted back. The locale is the C library's
// LC_CTYPE at the time of the call.
std::string quoteFileName(std::string_view name);

// A key of a JSON document in a line on standard error: quoted as a name
// is, so that "Dex" stays Dex and a key holding an escape is $'\033'...
inline std::string quoteKey(std::string_view key) { return quoteFileName(key); }

}  // namespace console
