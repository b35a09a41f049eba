// The script runner. The directives are not carried out yet, so that a run
// that was given a script stops with a script error before its first frame
// rather than running unscripted.
#include "core/script/script.h"

#include <cstdio>

void script_init(Script& s, const char* body)
{
    s = Script{};
    s.body = body;
}

int script_tick(Machine&, Script& s)
{
    std::snprintf(s.message, sizeof s.message, "script directives are not supported yet");
    return SCRIPT_ERROR;
}
