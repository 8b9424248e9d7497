#ifndef TOLVARIS_API_BTC_DRIVERS_H
#define TOLVARIS_API_BTC_DRIVERS_H

// The drivers of the Bitcoin-family add-on (GenAddr and GenRawTx of
// tolvaris/unprefixed.h) with the add-on's reason when it refused: the
// exports drop it, since their C results cannot carry it; the JNI natives
// hand it on in their exception.

#include <cstdint>

#include "text/secure_text.h"

// What a failed driver request said: the "err_code" and "err_msg" texts of
// its reply, read from "return" -> "error" (where the add-ons write them) or
// from "return" itself (the core's own failure objects). Both empty when the
// request did not run (refused arguments, no add-on loaded), and when the
// reply named no reason.
struct DriverRefusal {
  SecureText code;
  SecureText message;
};

// GenAddr, with the same arguments and results; `refusal` receives the
// reason when the "GenAddr" request fails.
int GenAddrWithRefusal(uint32_t code, const char* addrinfo, unsigned char* out, uint32_t* outLen,
                       DriverRefusal& refusal);

// GenRawTx, with the same arguments and results; `refusal` receives the
// reason when the "GenTx" request fails (a size query's too).
int GenRawTxWithRefusal(uint32_t code, const char* txinfo, uint32_t* isText, unsigned char* out, uint32_t* outLen,
                        DriverRefusal& refusal);

#endif
