#ifndef TOLVARIS_RUNMODULE_H
#define TOLVARIS_RUNMODULE_H

#include "tolvaris/export.h"

/* The JSON command interface. The reference lists every action of the core
 * and of the add-ons with its members, replies and refusals, and the
 * conventions give the units, byte orders and name tables: installed, as
 * <prefix>/share/doc/tolvaris/reference.md and conventions.md (the Javadoc
 * in java/ beside them); in the source tree, as docs/reference.md and
 * docs/conventions.md. tolvaris-run sends requests from a shell; its
 * --help names the reference it belongs with. */

/* Runs one JSON request {"action":..., "addon":..., "args":{...}}: a built-in
 * action, or a coin action forwarded to the add-on registered under "addon"
 * ({"action":"AddModule","args":{"addon":"<tag>","libpath":"<folder>"}}
 * loads <folder>/quenmod-<tag>.so and registers it for the process).
 *
 * The reply is the envelope
 * {"action":...,"addon":...,"result":"success"|"fail","return":{...}}:
 * "return" echoes the arguments the action read (private keys and
 * mnemonics included: wipe replies that hold secrets) followed by its
 * results, or by "err_code" and "err_msg" when it failed.
 *
 * Returns: 0 on success; 1181 request is null; 1196 the request does not
 *          parse as JSON; 1203 the action failed, the action is unknown or
 *          no add-on is registered under the name (the envelope says
 *          which), or memory ran out; 1212 the envelope could not be
 *          allocated (*result is then null, whatever the action gave).
 * In:      request: the request, NUL-terminated UTF-8 JSON.
 * Out:     result:  null, or where the envelope goes: *result receives a
 *                   NUL-terminated text that the caller releases with
 *                   FreeMem. With a null result the action runs and its
 *                   reply is dropped. */
TOLVARIS_API int RunModule(const char* request, char** result);

/* Releases an envelope that RunModule returned; its bytes are overwritten
 * first.
 *
 * Returns: 0, or 1 when text is null.
 * In:      text: the envelope (nothing else: no other text may be passed). */
TOLVARIS_API int FreeMem(char* text);

/* No-op kept for hosts that still call it. */
TOLVARIS_API void PrintHex(void);
/* No-op kept for hosts that still call it. */
TOLVARIS_API void PrintDec(void);
/* No-op kept for hosts that still call it. */
TOLVARIS_API void BCMPrintHex(void);
/* No-op kept for hosts that still call it. */
TOLVARIS_API void BCMPrintDec(void);

#endif
