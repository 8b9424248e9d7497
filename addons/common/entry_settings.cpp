// The entries of the coin add-ons, one EntrySettings each. The exception
// lines are numbers that none of the add-on's action rows uses. The AMO
// add-on signs numbers of the request as they were written.
#include "common/entry.h"

const EntrySettings kBtcEntry = {"RunModule_BTC",   1820, 1832, 1875, 1880, CoinSource::kArgs, true, false,
                                 NumberText::kValue};
const EntrySettings kEthEntry = {"RunModule_ETH",   664, 676, 726, 732, CoinSource::kTopLevel, true, false,
                                 NumberText::kValue};
const EntrySettings kAtomEntry = {"RunModule_ATOM",  1409, 1421, 1453, 1459, CoinSource::kNone, false, true,
                                  NumberText::kValue};
const EntrySettings kAmoEntry = {"RunModule_AMO",       1384, 1396, 1436, 1442, CoinSource::kNone, false, true,
                                 NumberText::kAsWritten};
