// The Cosmos add-on loaded by the core ("AddModule") and driven through
// RunModule, against an independent Cosmos amino library (@cosmjs/amino),
// libsecp256k1 and libsodium.
#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <secp256k1.h>
#include <sodium.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "text/text.h"
#include "tolvaris/runmodule.h"
#include "tv_test.h"

extern "C" int RunModule_ATOM(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_ATOM(char* text);

namespace {

// A core reply: its return code, its raw text, and that text parsed strictly.
struct Reply {
  int rc;
  std::string text;
  Json::Value envelope;
};

// jsoncpp's strict mode refuses comments, duplicate keys and anything after the root value. A
// parse failure counts as a test failure, but whatever was parsed is still returned.
Json::Value StrictParse(const std::string& text) {
  Json::CharReaderBuilder b;
  Json::CharReaderBuilder::strictMode(&b.settings_);
  Json::Value v;
  std::string errs;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errs)) << errs << text;
  return v;
}

std::string Compact(const Json::Value& v) {
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  return Json::writeString(w, v);
}

// Goes through the core's RunModule rather than the add-on entry. The reply is copied before the
// core's FreeMem releases it, then checked to be strict JSON.
Reply Send(const std::string& request) {
  char* out = nullptr;
  Reply r;
  r.rc = RunModule(request.c_str(), &out);
  EXPECT_NE(out, nullptr);
  r.text = out != nullptr ? out : "";
  FreeMem(out);
  r.envelope = StrictParse(r.text);
  return r;
}

class AtomThroughRunModule : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. It registers the add-on with the core, then
  // initialises libsodium, which must precede any libsodium call; a result of 1 means it was
  // already initialised, hence the >= 0 check.
  static void SetUpTestSuite() {
    // Loaded by path from the build's output folder, next to libtolvaris.so.
    const Reply r =
        Send(R"({"action":"AddModule","args":{"addon":"atom","libpath":")" + JsonEscape(TV_OUT_DIR) + "\"}}");
    ASSERT_EQ(r.rc, 0) << r.text;
    ASSERT_EQ(sodium_init() >= 0, true);
  }

  static Reply Action(const std::string& action, const Json::Value& args) {
    Json::Value req;
    req["action"] = action;
    req["addon"] = "atom";
    req["args"] = args;
    return Send(Compact(req));
  }
};

// EVP_EncodeBlock writes 4 characters per 3 bytes, padded, plus a NUL. The buffer leaves room, and
// the resize drops what went unused: a 33-byte key gives 44 characters in a 48-byte buffer.
std::string Base64(const tvt::Bytes& b) {
  std::string out(b.size() * 4 / 3 + 4, '\0');
  out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), static_cast<int>(b.size())));
  return out;
}

secp256k1_context* Secp() {
  // One context, created on first use and kept for the whole run, is shared by key making and
  // signing.
  static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
  return ctx;
}

struct Key {
  bool ed;
  tvt::Bytes pri;
  tvt::Bytes pub;
  tvt::Bytes sodiumSecret;  // Ed25519 only
};

// Draws 32 random bytes. For Ed25519 they are the seed libsodium expands into a 32-byte public key
// and a 64-byte secret; for secp256k1 they are the secret key itself, whose compressed public key
// is 33 bytes. A draw that is not a valid secp256k1 key fails the expectation.
Key MakeKey(tvt::TestRng& rng, bool ed) {
  Key k{ed, rng.RandBytes(32), {}, {}};
  if (ed) {
    unsigned char pk[32], sk[64];
    crypto_sign_seed_keypair(pk, sk, k.pri.data());
    k.pub.assign(pk, pk + 32);
    k.sodiumSecret.assign(sk, sk + 64);
  } else {
    secp256k1_pubkey p;
    EXPECT_EQ(secp256k1_ec_pubkey_create(Secp(), &p, k.pri.data()), 1);
    unsigned char ser[33];
    size_t len = sizeof ser;
    secp256k1_ec_pubkey_serialize(Secp(), ser, &len, &p, SECP256K1_EC_COMPRESSED);
    k.pub.assign(ser, ser + 33);
  }
  return k;
}

// Addresses and key encodings of the oracle: per input line "<algo> <hex>",
// the three addresses and the three key encodings.
constexpr char kAddressOracle[] = R"js(
const amino = require("@cosmjs/amino");
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
for (const line of lines) {
  const [algo, hex] = line.split(" ");
  const bytes = Uint8Array.from(Buffer.from(hex, "hex"));
  const pub = algo === "ed" ? amino.encodeEd25519Pubkey(bytes) : amino.encodeSecp256k1Pubkey(bytes);
  const out = [];
  for (const p of ["cosmos", "cosmosvaloper", "cosmosvalcons"]) out.push(amino.pubkeyToAddress(pub, p));
  for (const p of ["cosmospub", "cosmosvaloperpub", "cosmosvalconspub"]) out.push(amino.encodeBech32Pubkey(pub, p));
  console.log(out.join(" "));
}
)js";

TEST_F(AtomThroughRunModule, AddressesAndKeyEncodingsMatchOracle) {
  tvt::TestRng rng(7101);
  std::vector<Key> keys;
  std::ostringstream in;
  // 80 keys alternating between secp256k1 (even i) and Ed25519 (odd i), one oracle input line
  // each.
  for (int i = 0; i < 80; ++i) {
    keys.push_back(MakeKey(rng, i % 2 == 1));
    in << (keys.back().ed ? "ed " : "secp ") << tvt::Hex(keys.back().pub) << "\n";
  }
  // The oracle prints six words per key, in input order: three addresses, then three key
  // encodings, each group in the order of roles.
  std::istringstream expected(tvt::RunNode(kAddressOracle, in.str()));
  const char* roles[] = {"account", "valoper", "valcons"};
  for (const Key& k : keys) {
    std::string want[6];
    for (std::string& w : want) expected >> w;
    for (int role = 0; role < 3; ++role) {
      SCOPED_TRACE(tvt::Hex(k.pub) + " " + roles[role]);
      Json::Value addrinfo;
      addrinfo["addr_type"] = roles[role];
      addrinfo["pubs"][0]["pub"] = "0x" + tvt::Hex(k.pub);
      // GenAddr is given ED25519 and GenPubEncode ed25519, so both spellings are exercised;
      // secp256k1 keys get no algo.
      if (k.ed) addrinfo["algo"] = "ED25519";
      Json::Value args;
      args["addrinfo"] = addrinfo;
      Reply r = Action("GenAddr", args);
      ASSERT_EQ(r.rc, 0) << r.text;
      // want[role] is the address for this role, and want[3 + role] is its key encoding.
      EXPECT_EQ(r.envelope["return"]["addr"].asString(), want[role]);

      Json::Value pubinfo;
      pubinfo["pub_type"] = roles[role];
      pubinfo["pub"] = "0x" + tvt::Hex(k.pub);
      if (k.ed) pubinfo["algo"] = "ed25519";
      args = Json::Value();
      args["pubinfo"] = pubinfo;
      r = Action("GenPubEncode", args);
      ASSERT_EQ(r.rc, 0) << r.text;
      EXPECT_EQ(r.envelope["return"]["encode"].asString(), want[3 + role]);
    }
  }
}

// The oracle's view of a "GenTx" request: per input line a JSON object
// {"txinfo": ..., "keys": {<pri hex>: {"algo", "pub"}}}; per output line
// {"msgs", "fee", "memo", "signers": [{"pri", "signbytes"}]} with the
// signers in order of first appearance, one per account. Commission rates
// are decoded (@cosmjs/math's Decimal, 18 places) and written back as the
// chain writes a rate: the integer part, a point and 18 places.
constexpr char kTxOracle[] = R"js(
const amino = require("@cosmjs/amino");
const { fromBech32, toHex } = require("@cosmjs/encoding");
const { Decimal } = require("@cosmjs/math");
const rate = (text) => {
  const atomics = Decimal.fromUserInput(text, 18).atomics.padStart(19, "0");
  return atomics.slice(0, -18) + "." + atomics.slice(-18);
};
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
for (const line of lines) {
  const { txinfo, keys } = JSON.parse(line);
  const pubOf = (wallet) => {
    const k = keys[wallet.pri.slice(2)];
    const bytes = Uint8Array.from(Buffer.from(k.pub, "hex"));
    return k.algo === "ed" ? amino.encodeEd25519Pubkey(bytes) : amino.encodeSecp256k1Pubkey(bytes);
  };
  const addr = (wallet, prefix) => amino.pubkeyToAddress(pubOf(wallet), prefix);
  const signers = [];
  const seen = new Set();
  const sign = (wallet, address) => {
    const account = toHex(fromBech32(address, 90).data);
    if (seen.has(account)) return;
    seen.add(account);
    signers.push(wallet);
  };
  const coin = (c) => ({ amount: c.amount, denom: c.denom });
  const desc = (d) => ({ details: d.details, identity: d.identity, moniker: d.moniker,
                         security_contact: d.security_contact, website: d.website });
  const msgs = txinfo.msgs.map((m) => {
    const v = m.value, w = m.wallet;
    switch (m.type) {
      case "msgsend": {
        const from = addr(w, "cosmos"); sign(w, from);
        return { type: "cosmos-sdk/MsgSend", value: { amount: [coin(v.amount[0])], from_address: from, to_address: v.to_address } };
      }
      case "msgmultisend": {
        const inputs = v.inputs.map((i) => {
          const a = addr(i.wallet, "cosmos"); sign(i.wallet, a);
          return { address: a, coins: [coin(i.coins[0])] };
        });
        const outputs = v.outputs.map((o) => ({ address: o.address, coins: [coin(o.coins[0])] }));
        return { type: "cosmos-sdk/MsgMultiSend", value: { inputs, outputs } };
      }
      case "msgcreatevalidator": {
        const del = addr(w, "cosmos"); sign(w, del);
        const cons = amino.encodeBech32Pubkey(amino.encodeEd25519Pubkey(Uint8Array.from(Buffer.from(w.valconspub.slice(2), "hex"))), "cosmosvalconspub");
        return { type: "cosmos-sdk/MsgCreateValidator", value: {
          commission: { max_change_rate: rate(v.commission.max_change_rate), max_rate: rate(v.commission.max_rate),
                        rate: rate(v.commission.rate) },
          delegator_address: del, description: desc(v.description), min_self_delegation: v.min_self_delegation,
          pubkey: cons, validator_address: addr(w, "cosmosvaloper"), value: coin(v.value) } };
      }
      case "msgeditvalidator": {
        const val = addr(w, "cosmosvaloper"); sign(w, val);
        return { type: "cosmos-sdk/MsgEditValidator", value: { address: val, commission_rate: rate(v.commission_rate),
          Description: desc(v.description), min_self_delegation: v.min_self_delegation } };
      }
      case "msgdelegate": case "msgundelegate": {
        const del = addr(w, "cosmos"); sign(w, del);
        return { type: m.type === "msgdelegate" ? "cosmos-sdk/MsgDelegate" : "cosmos-sdk/MsgUndelegate",
                 value: { amount: coin(v.amount), delegator_address: del, validator_address: v.validator_address } };
      }
      case "msgbeginredelegate": {
        const del = addr(w, "cosmos"); sign(w, del);
        return { type: "cosmos-sdk/MsgBeginRedelegate", value: { amount: coin(v.amount), delegator_address: del,
                 validator_dst_address: v.validator_dst_address, validator_src_address: v.validator_src_address } };
      }
      case "msgwithdrawdelegationreward": {
        const del = addr(w, "cosmos"); sign(w, del);
        return { type: "cosmos-sdk/MsgWithdrawDelegationReward", value: { delegator_address: del, validator_address: v.validator_address } };
      }
    }
    throw new Error("type " + m.type);
  });
  const f = txinfo.fee;
  const fee = { amount: f.amount && f.denom ? [{ amount: f.amount, denom: f.denom }] : [], gas: f.gas };
  const memo = typeof txinfo.memo === "string" ? txinfo.memo : "";
  const out = signers.map((w) => ({
    pri: w.pri.slice(2),
    signbytes: toHex(amino.serializeSignDoc({ account_number: w.accnum, chain_id: txinfo.chainid, fee, memo, msgs, sequence: w.seq })),
  }));
  console.log(JSON.stringify({ msgs, fee, memo, signers: out }));
}
)js";

// Texts with what a value may hold: quotes, apostrophes, backslashes,
// markup characters, tabs, line breaks, control characters and non-ASCII.
// (U+2028 and U+2029 are left out: the oracle writes them raw, the chain and
// this add-on as \u escapes; a unit test pins them.)
std::string RandomText(tvt::TestRng& rng) {
  // Each multi-byte piece is a whole UTF-8 sequence, so any concatenation stays valid UTF-8.
  static const char* const kPieces[] = {"a",
                                        "Z",
                                        "7",
                                        " ",
                                        "\"",
                                        "'",
                                        "\\",
                                        "<",
                                        ">",
                                        "&",
                                        "\t",
                                        "\n",
                                        "\r",
                                        "\x01",
                                        "\x7f",
                                        "/",
                                        "\xc3\xa9",
                                        "\xe4\xb8\xad",
                                        "\xf0\x9f\x98\x80",
                                        "\xc2\xa0",
                                        "cosmos1",
                                        "0.5",
                                        "{",
                                        "}",
                                        "[",
                                        ":",
                                        ","};
  std::string s;
  const uint32_t n = rng.Below(12);
  // The piece count comes from the generator, so a text may also be empty.
  for (uint32_t i = 0; i < n; ++i) s += kPieces[rng.Below(sizeof kPieces / sizeof kPieces[0])];
  return s;
}

// A denomination of each form the chain's rule allows: letters and digits,
// the punctuation it admits, an IBC voucher in either case of hex.
std::string Denomination(tvt::TestRng& rng) {
  switch (rng.Below(6)) {
    case 0: return "stake";
    case 1: return "Foo";
    case 2: return "a:b.c_d-e/f9";
    // An IBC voucher is ibc/ followed by 64 hex digits from 32 random bytes, in lower case here
    // and upper case in the next case.
    case 3: return "ibc/" + tvt::Hex(rng.RandBytes(32));
    case 4: return "ibc/" + ToUpper(tvt::Hex(rng.RandBytes(32)));
    default: return "uatom";
  }
}

// A coin the chain accepts: a positive amount.
Json::Value Coin(tvt::TestRng& rng) {
  Json::Value c;
  c["amount"] = std::to_string(1 + rng.Below(1000000));
  // Most coins use uatom; now and then a coin gets one of the other denominations.
  c["denom"] = rng.Below(3) == 0 ? Denomination(rng) : "uatom";
  return c;
}

Json::Value WalletOf(tvt::TestRng& rng, const Key& k) {
  Json::Value w;
  w["pri"] = "0x" + tvt::Hex(k.pri);
  // The account numbers differ between appearances of one key: the first
  // appearance is the one that counts.
  w["seq"] = std::to_string(rng.Below(100));
  w["accnum"] = std::to_string(rng.Below(100000));
  // Ed25519 wallets name their algo in either case; secp256k1 wallets name none.
  if (k.ed) w["algo"] = rng.Below(2) ? "ED25519" : "ed25519";
  // Sometimes the wallet also carries its public key, always the one matching its pri.
  if (rng.Below(3) == 0) w["pub"] = "0x" + tvt::Hex(k.pub);
  return w;
}

// A description the staking module keeps: random texts, well within each
// member's length, and a moniker that is never empty.
Json::Value Description(tvt::TestRng& rng) {
  Json::Value d;
  for (const char* k : {"details", "identity", "security_contact", "website"}) d[k] = RandomText(rng);
  std::string moniker;
  do {
    // The v prefix keeps the moniker non-empty, and a draw over 70 bytes is made again.
    moniker = "v" + RandomText(rng);
  } while (moniker.size() > 70);
  d["moniker"] = moniker;
  return d;
}

// A commission rate of 18 places from 0 to `most` (in units of 10^-18),
// written as the chain writes it; the ends come up often.
std::string Rate(tvt::TestRng& rng, uint64_t most) {
  constexpr uint64_t kOne = 1000000000000000000ull;
  const uint32_t pick = rng.Below(8);
  // Picks 0, most itself, or a value in between.
  const uint64_t atomics = pick == 0 ? 0 : pick == 1 ? most : rng.Next() % (most + 1);
  // Adding 10^18 before dropping the first digit pads the fraction to 18 places. For example,
  // atomics 5*10^16 gives 1050000000000000000, places 050000000000000000 and the rate
  // 0.050000000000000000; atomics 10^18 gives 1.000000000000000000.
  const std::string places = std::to_string(kOne + atomics % kOne).substr(1);
  return std::to_string(atomics / kOne) + "." + places;
}

uint64_t RateAtomics(const std::string& rate) {
  // The inverse of Rate: everything before the point and its 18 places is the integer part. For
  // example, 0.250000000000000000 gives 0 * 10^18 + 250000000000000000.
  return std::stoull(rate.substr(0, rate.size() - 19)) * 1000000000000000000ull +
         std::stoull(rate.substr(rate.size() - 18));
}

// Destinations: accounts ("cosmos") and validator operators
// ("cosmosvaloper") of random 20- and 32-byte data, encoded by the oracle.
struct Destinations {
  std::vector<std::string> accounts, validators;

  const std::string& Account(tvt::TestRng& rng) const {
    // Picks one entry at random, so the list must not be empty.
    return accounts[rng.Below(static_cast<uint32_t>(accounts.size()))];
  }
  const std::string& Validator(tvt::TestRng& rng) const {
    return validators[rng.Below(static_cast<uint32_t>(validators.size()))];
  }
};

// Encodes each "<prefix> <hex>" line as a bech32 address under that prefix, printing one output
// line per input line.
constexpr char kBech32Oracle[] = R"js(
const { toBech32 } = require("@cosmjs/encoding");
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
for (const line of lines) {
  const [prefix, hex] = line.split(" ");
  console.log(toBech32(prefix, Uint8Array.from(Buffer.from(hex, "hex"))));
}
)js";

Destinations MakeDestinations(tvt::TestRng& rng, int perPrefix) {
  std::ostringstream in;
  // The first perPrefix lines are accounts and the rest validator operators; some carry 32 bytes
  // of data instead of 20.
  for (int i = 0; i < 2 * perPrefix; ++i) {
    in << (i < perPrefix ? "cosmos " : "cosmosvaloper ") << tvt::Hex(rng.RandBytes(rng.Below(4) == 0 ? 32 : 20))
       << "\n";
  }
  std::istringstream out(tvt::RunNode(kBech32Oracle, in.str()));
  Destinations d;
  std::string address;
  // Reads the addresses back in input order, stopping early if the oracle printed fewer lines,
  // which the count check then reports.
  for (int i = 0; i < 2 * perPrefix && out >> address; ++i)
    (i < perPrefix ? d.accounts : d.validators).push_back(address);
  EXPECT_EQ(d.accounts.size() + d.validators.size(), static_cast<size_t>(2 * perPrefix));
  return d;
}

Json::Value RandomMessage(tvt::TestRng& rng, const std::vector<Key>& keys, const Destinations& to) {
  static const char* const kTypes[] = {
      "msgsend",     "msgmultisend",       "msgcreatevalidator", "msgeditvalidator",
      "msgdelegate", "msgbeginredelegate", "msgundelegate",      "msgwithdrawdelegationreward"};
  // The key is drawn for every type, multisend included, even though multisend inputs draw their
  // own.
  const std::string type = kTypes[rng.Below(8)];
  Json::Value m;
  m["type"] = type;
  Json::Value& v = m["value"];
  const Key& k = keys[rng.Below(static_cast<uint32_t>(keys.size()))];
  if (type == "msgmultisend") {
    // The outputs share out what the inputs give, denomination by
    // denomination, each total in one or two outputs.
    std::map<std::string, uint64_t> totals;
    const uint32_t ins = 1 + rng.Below(3);
    for (uint32_t i = 0; i < ins; ++i) {
      Json::Value in;
      in["coins"][0] = Coin(rng);
      totals[in["coins"][0]["denom"].asString()] += std::stoull(in["coins"][0]["amount"].asString());
      in["wallet"] = WalletOf(rng, keys[rng.Below(static_cast<uint32_t>(keys.size()))]);
      v["inputs"].append(in);
    }
    for (const auto& [denom, total] : totals) {
      // Splits each denomination's total in two at a random point, or keeps it whole, and skips a
      // zero second part. A total of 5 split at 3 gives outputs of 3 and 2, so the outputs always
      // sum to what the inputs give.
      const uint64_t first = total > 1 && rng.Below(2) ? 1 + rng.Below(static_cast<uint32_t>(total - 1)) : total;
      for (const uint64_t amount : {first, total - first}) {
        if (amount == 0) continue;
        Json::Value out;
        out["address"] = to.Account(rng);
        out["coins"][0]["amount"] = std::to_string(amount);
        out["coins"][0]["denom"] = denom;
        v["outputs"].append(out);
      }
    }
    return m;
  }
  m["wallet"] = WalletOf(rng, k);
  if (type == "msgsend") {
    v["amount"][0] = Coin(rng);
    v["to_address"] = to.Account(rng);
  } else if (type == "msgcreatevalidator") {
    // A fresh Ed25519 public key serves as the consensus key, unrelated to the signing wallet.
    m["wallet"]["valconspub"] = "0x" + tvt::Hex(MakeKey(rng, true).pub);
    // The staking module's order: the rate and its largest daily change at
    // most the maximum, the maximum at most 1.
    const std::string maxRate = Rate(rng, 1000000000000000000ull);
    v["commission"]["max_change_rate"] = Rate(rng, RateAtomics(maxRate));
    v["commission"]["max_rate"] = maxRate;
    v["commission"]["rate"] = Rate(rng, RateAtomics(maxRate));
    v["description"] = Description(rng);
    v["value"] = Coin(rng);
    // At least 1, and at most the validator's own stake.
    v["min_self_delegation"] = std::to_string(1 + rng.Below(std::stoul(v["value"]["amount"].asString())));
  } else if (type == "msgeditvalidator") {
    v["commission_rate"] = Rate(rng, 1000000000000000000ull);
    v["description"] = Description(rng);
    v["min_self_delegation"] = "1";
  } else {
    v["amount"] = Coin(rng);
    if (type == "msgbeginredelegate") {
      // From one validator to another: never to the one it leaves.
      v["validator_dst_address"] = to.Validator(rng);
      // Redrawn until the source differs from the target, which needs at least two distinct
      // validators in the list.
      do {
        v["validator_src_address"] = to.Validator(rng);
      } while (v["validator_src_address"] == v["validator_dst_address"]);
    } else {
      v["validator_address"] = to.Validator(rng);
    }
  }
  return m;
}

// The oracle's line for each transaction and the keys of its wallets.
std::vector<Json::Value> OracleLines(const std::vector<std::pair<Json::Value, std::vector<Key>>>& txs) {
  // Keys are indexed by the private key's hex without 0x, the form in which the oracle looks them
  // up from wallet.pri.
  std::ostringstream in;
  for (const auto& [txinfo, keys] : txs) {
    Json::Value line;
    line["txinfo"] = txinfo;
    for (const Key& k : keys) {
      line["keys"][tvt::Hex(k.pri)]["algo"] = k.ed ? "ed" : "secp";
      line["keys"][tvt::Hex(k.pri)]["pub"] = tvt::Hex(k.pub);
    }
    in << Compact(line) << "\n";
  }
  // One node run serves all transactions, printing one output line per input line.
  std::istringstream lines(tvt::RunNode(kTxOracle, in.str()));
  std::vector<Json::Value> out;
  for (std::string line; std::getline(lines, line);) out.push_back(tvt::ParseJson(line));
  EXPECT_EQ(out.size(), txs.size());
  return out;
}

// The transaction of a "GenTx" reply against the oracle's: the same
// messages, fee and memo, and each signature the deterministic one of its
// signer over the sign bytes the oracle rebuilt, which verifies. Returns
// the number of Ed25519 signers.
int ExpectSignedAsTheOracle(const Reply& r, const Json::Value& expected) {
  EXPECT_EQ(r.rc, 0) << r.text;
  const std::string text = r.envelope["return"]["tx"].asString();
  // The reply's tx text holds no double quote; turning its apostrophes back into double quotes
  // gives JSON, which is then parsed strictly.
  EXPECT_EQ(text.find('"'), std::string::npos);
  const Json::Value tx = StrictParse(ReplaceAll(text, "'", "\""));
  EXPECT_EQ(tx["type"].asString(), "auth/StdTx");
  EXPECT_EQ(tx["value"]["msg"], expected["msgs"]);
  EXPECT_EQ(tx["value"]["fee"], expected["fee"]);
  EXPECT_EQ(tx["value"]["memo"], expected["memo"]);
  const Json::Value& sigs = tx["value"]["signatures"];
  EXPECT_EQ(sigs.size(), expected["signers"].size());
  int edSigners = 0;
  // Bounded by both counts, so a count mismatch that was already reported does not read past
  // either array.
  for (Json::ArrayIndex i = 0; i < sigs.size() && i < expected["signers"].size(); ++i) {
    const Json::Value& want = expected["signers"][i];
    const tvt::Bytes pri = tvt::Unhex(want["pri"].asString());
    const tvt::Bytes bytes = tvt::Unhex(want["signbytes"].asString());
    // The key type comes from the reply's pub_key: a signer whose reply says Ed25519 is checked
    // with libsodium, and any other must say secp256k1.
    const bool ed = sigs[i]["pub_key"]["type"].asString() == "tendermint/PubKeyEd25519";
    if (ed) {
      ++edSigners;
      unsigned char pk[32], sk[64];
      crypto_sign_seed_keypair(pk, sk, pri.data());
      unsigned char sig[64];
      // Ed25519 signing is deterministic, so signing the oracle's bytes again must reproduce the
      // reply's signature exactly.
      crypto_sign_detached(sig, nullptr, bytes.data(), bytes.size(), sk);
      EXPECT_EQ(sigs[i]["pub_key"]["value"].asString(), Base64(tvt::Bytes(pk, pk + 32)));
      EXPECT_EQ(sigs[i]["signature"].asString(), Base64(tvt::Bytes(sig, sig + 64))) << i;
      EXPECT_EQ(crypto_sign_verify_detached(sig, bytes.data(), bytes.size(), pk), 0);
    } else {
      EXPECT_EQ(sigs[i]["pub_key"]["type"].asString(), "tendermint/PubKeySecp256k1");
      unsigned char digest[32];
      SHA256(bytes.data(), bytes.size(), digest);
      secp256k1_ecdsa_signature sig;
      // With no nonce function given, libsecp256k1 derives its nonce deterministically per RFC
      // 6979. The same key and SHA-256 digest of the sign bytes must therefore reproduce the
      // reply's compact 64-byte signature.
      EXPECT_EQ(secp256k1_ecdsa_sign(Secp(), &sig, digest, pri.data(), nullptr, nullptr), 1);
      unsigned char compact[64];
      secp256k1_ecdsa_signature_serialize_compact(Secp(), compact, &sig);
      EXPECT_EQ(sigs[i]["signature"].asString(), Base64(tvt::Bytes(compact, compact + 64))) << i;
      secp256k1_pubkey pub;
      EXPECT_EQ(secp256k1_ec_pubkey_create(Secp(), &pub, pri.data()), 1);
      unsigned char ser[33];
      size_t len = sizeof ser;
      secp256k1_ec_pubkey_serialize(Secp(), ser, &len, &pub, SECP256K1_EC_COMPRESSED);
      EXPECT_EQ(sigs[i]["pub_key"]["value"].asString(), Base64(tvt::Bytes(ser, ser + 33)));
      EXPECT_EQ(secp256k1_ecdsa_verify(Secp(), &sig, digest, &pub), 1);
    }
  }
  return edSigners;
}

TEST_F(AtomThroughRunModule, TransactionsMatchOracle) {
  tvt::TestRng rng(7102);
  const Destinations destinations = MakeDestinations(rng, 40);
  std::vector<std::pair<Json::Value, std::vector<Key>>> txs;
  for (int t = 0; t < 150; ++t) {
    // Three secp256k1 wallets and an Ed25519 one.
    std::vector<Key> keys = {MakeKey(rng, false), MakeKey(rng, false), MakeKey(rng, false), MakeKey(rng, true)};
    Json::Value txinfo;
    // Chain id, memo, fee amount and fee denom vary, and the memo and fee parts are sometimes
    // absent. The oracle writes an absent memo as empty text, and writes the fee amount as an
    // empty list unless both amount and denom are present.
    txinfo["chainid"] = rng.Below(4) == 0 ? RandomText(rng) : "cosmoshub-4";
    if (rng.Below(4) != 0) txinfo["memo"] = RandomText(rng);
    txinfo["fee"]["gas"] = std::to_string(rng.Below(400000));
    if (rng.Below(4) != 0) txinfo["fee"]["amount"] = std::to_string(rng.Below(10000));
    if (rng.Below(4) != 0) txinfo["fee"]["denom"] = rng.Below(3) == 0 ? RandomText(rng) : "uatom";
    txinfo["msgs"] = Json::Value(Json::arrayValue);
    // Zero to several messages; a transaction with none has no signer.
    const uint32_t count = rng.Below(6);
    for (uint32_t i = 0; i < count; ++i) txinfo["msgs"].append(RandomMessage(rng, keys, destinations));
    txs.push_back({txinfo, keys});
  }
  // All 150 transactions go to the oracle in a single run.
  const std::vector<Json::Value> expected = OracleLines(txs);
  ASSERT_EQ(expected.size(), txs.size());
  // What the random transactions covered.
  std::map<std::string, int> types;
  int multiSigner = 0, edSigners = 0;
  for (size_t t = 0; t < txs.size(); ++t) {
    const Json::Value& txinfo = txs[t].first;
    for (const Json::Value& m : txinfo["msgs"]) ++types[m["type"].asString()];
    SCOPED_TRACE(Compact(txinfo));
    Json::Value args;
    args["txinfo"] = txinfo;
    const Reply r = Action("GenTx", args);
    ASSERT_EQ(r.rc, 0) << r.text;
    edSigners += ExpectSignedAsTheOracle(r, expected[t]);
    multiSigner += expected[t]["signers"].size() > 1;
  }
  // Coverage checks: all eight types appear, more than 20 transactions have several signers, and
  // more than 20 signatures are Ed25519.
  EXPECT_EQ(types.size(), 8u);
  EXPECT_GT(multiSigner, 20);
  EXPECT_GT(edSigners, 20);
}

// A new validator's and an edited validator's rates, written with the 18
// places the chain writes: the signatures verify over the sign document the
// oracle rebuilds from the decoded rates, for either kind of key. The
// oracle writes "0.05" back as "0.050000000000000000", the bytes the chain
// checks a signature over, which is why the add-on takes only that form.
TEST_F(AtomThroughRunModule, ValidatorRatesVerifyOverTheDocumentTheChainRebuilds) {
  tvt::TestRng rng(7103);
  const std::vector<Key> keys = {MakeKey(rng, false), MakeKey(rng, true)};
  // One consensus key serves both transactions.
  const std::string cons = "0x" + tvt::Hex(MakeKey(rng, true).pub);
  std::vector<std::pair<Json::Value, std::vector<Key>>> txs;
  for (const Key& k : keys) {
    Json::Value wallet;
    wallet["pri"] = "0x" + tvt::Hex(k.pri);
    wallet["seq"] = "3";
    wallet["accnum"] = "17";
    if (k.ed) wallet["algo"] = "ED25519";
    Json::Value txinfo = tvt::ParseJson(
        R"({"chainid":"cosmoshub-4","memo":"","fee":{"gas":"200000","amount":"5000","denom":"uatom"},"msgs":[)"
        R"({"type":"msgcreatevalidator","value":{"commission":{"max_change_rate":"0.010000000000000000",)"
        R"("max_rate":"0.250000000000000000","rate":"0.050000000000000000"},"description":{"details":"",)"
        R"("identity":"","moniker":"validator","security_contact":"","website":"https://v.example/?a=1&b=2"},)"
        R"("min_self_delegation":"1","value":{"amount":"1000000","denom":"uatom"}}},)"
        R"({"type":"msgeditvalidator","value":{"commission_rate":"1.000000000000000000","description":)"
        R"({"details":"d","identity":"","moniker":"","security_contact":"","website":""},)"
        R"("min_self_delegation":"2"}}]})");
    // The same wallet signs both messages, once as the account and once as the validator operator.
    txinfo["msgs"][0]["wallet"] = wallet;
    txinfo["msgs"][0]["wallet"]["valconspub"] = cons;
    txinfo["msgs"][1]["wallet"] = wallet;
    txs.push_back({txinfo, {k}});
  }
  const std::vector<Json::Value> expected = OracleLines(txs);
  ASSERT_EQ(expected.size(), txs.size());
  int edSigners = 0;
  for (size_t t = 0; t < txs.size(); ++t) {
    SCOPED_TRACE(Compact(txs[t].first));
    // One signature: the account and its operator address are one account.
    ASSERT_EQ(expected[t]["signers"].size(), 1u);
    const tvt::Bytes signBytes = tvt::Unhex(expected[t]["signers"][0]["signbytes"].asString());
    const std::string doc(signBytes.begin(), signBytes.end());
    // The rebuilt sign document carries both rates in their 18-place form.
    for (const char* rate : {"\"rate\":\"0.050000000000000000\"", "\"commission_rate\":\"1.000000000000000000\""})
      EXPECT_NE(doc.find(rate), std::string::npos) << rate;
    Json::Value args;
    args["txinfo"] = txs[t].first;
    edSigners += ExpectSignedAsTheOracle(Action("GenTx", args), expected[t]);
  }
  // Of the two transactions, only the one with the Ed25519 wallet has an Ed25519 signer.
  EXPECT_EQ(edSigners, 1);
}

TEST_F(AtomThroughRunModule, ErrorReplies) {
  // The add-on's reply comes back whole in the envelope's "return".
  Json::Value args = tvt::ParseJson(
      R"({"txinfo":{"chainid":"c","fee":{"gas":"1"},"msgs":[{"type":"msgsend","wallet":{"pri":"0x01","accnum":"1"},"value":{}}]}})");
  Reply r = Action("GenTx", args);
  EXPECT_NE(r.rc, 0);
  EXPECT_EQ(r.envelope["result"].asString(), "fail");
  const std::string msg = r.envelope["return"]["error"]["err_msg"].asString();
  const std::string chain =
      "Addon(MakeMsgSend:418[wallet[pri,seq,accum] is not support !!]<=GenTxMsgs:931[msgsend error]<=GenTx2_ATOM:1221["
      "GenTxMsgs Error !!]<=RunModule_ATOM:1447[GenTx Error])";
  // The add-on's chain, wrapped in Addon(...), ends the error text; the core may put text before
  // it.
  ASSERT_GE(msg.size(), chain.size());
  EXPECT_EQ(msg.substr(msg.size() - chain.size()), chain);
  EXPECT_EQ(r.envelope["return"]["error"]["err_code"].asString(), "1000");
  // The request's txinfo is echoed back unchanged in the error reply.
  EXPECT_EQ(r.envelope["return"]["txinfo"], args["txinfo"]);

  // GenSignedTx is not an action the add-on supports.
  r = Action("GenSignedTx", tvt::ParseJson("{}"));
  EXPECT_NE(r.rc, 0);
  const std::string unknown = r.envelope["return"]["error"]["err_msg"].asString();
  EXPECT_NE(unknown.find("Addon(RunModule_ATOM:1453[not support action])"), std::string::npos) << unknown;
}

// Calls the add-on's export directly, bypassing the core, with the action passed separately from
// the request.
TEST(AtomEntry, RepliesOfTheExport) {
  struct Case {
    const char* action;
    const char* request;
    int rc;
    std::string reply;  // exact, or a part that must appear
    bool exact;
  };
  // Only the null request's reply is fixed byte for byte; each of the others must contain the
  // given part.
  const Case cases[] = {
      {"GenAddr", nullptr, 1,
       R"j({"error":{"err_code":"1000","err_msg":"VQ(VER[DV_vqver_DV.DV_vqdev_DV]) Addon(RunModule_ATOM:1409[param is null])"}})j",
       true},
      {"GenAddr", R"({"action":"GenAddr",)", 1,
       R"j(Addon(RunModule_ATOM:1421[json parse error({'action':'GenAddr',)]))j", false},
      // No "args": the unknown action replies in the non-object form.
      {"genaddr", R"({"action":"genaddr"})", 1, R"j(Addon(RunModule_ATOM:1453[not support action]))j", false},
      // A missing "args" is an empty object to the actions.
      {"GenTx", R"({"action":"GenTx"})", 1, R"j("txinfo" : null)j", false},
      // Texts are read by name: "0x" text that is not hex, or a NUL character, is refused.
      {"GenAddr", R"({"action":"GenAddr","args":{"addrinfo":{"addr_type":"account","pubs":[{"pub":"0x02zz"}]}}})", 1,
       "Addon(RunModule_ATOM:1459[pub is not hex text !!])", false},
      {"GenPubEncode", R"({"action":"GenPubEncode","args":{"pubinfo":{"pub_type":"account","pub":"0xg1"}}})", 1,
       "Addon(RunModule_ATOM:1459[pub is not hex text !!])", false},
      {"GenTx", R"({"action":"GenTx","args":{"txinfo":{"chainid":"c","memo":"a\u0000b","fee":{"gas":"1"},"msgs":[]}}})",
       1, "Addon(RunModule_ATOM:1459[memo holds a NUL character !!])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request != nullptr ? c.request : "null");
    char* out = nullptr;
    EXPECT_EQ(RunModule_ATOM(c.action, "atom", c.request, &out), c.rc);
    ASSERT_NE(out, nullptr);
    const std::string reply = out;
    EXPECT_EQ(FreeMem_ATOM(out), 0);
    if (c.exact) {
      EXPECT_EQ(reply, c.reply);
    } else {
      EXPECT_NE(reply.find(c.reply), std::string::npos) << reply;
    }
    // Every reply, refusals included, must be strict JSON.
    StrictParse(reply);
  }
  // Freeing null returns 1, while freeing a reply text returns 0.
  EXPECT_EQ(FreeMem_ATOM(nullptr), 1);
}

}  // namespace
