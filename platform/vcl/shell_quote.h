// Names in messages on a terminal, quoted as the shell would.
#pragma once

#include "platform/vcl/sysutils.h"

// The name as it stands when it is printable UTF-8 without control
// characters, so that most messages read as before; otherwise in the shell's
// $'...' quoting (bash's printf %q), with \n, \t, \r, \e, \\, \' and \xHH for
// the other control characters and bytes that are not UTF-8:
// "a\nb" -> "$'a\nb'". Pasted into a shell, the quoted name is the name.
AnsiString ShellQuoted(const AnsiString& Name);
