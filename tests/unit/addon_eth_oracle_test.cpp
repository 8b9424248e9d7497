// The eth add-on loaded by the core ("AddModule", by path) and compared,
// through RunModule, with an independent Ethereum library (ethers, pinned in
// tests/oracles/package.json) and a strict decoder (python3-rlp, python3-ecdsa):
// random keys and transactions for "eth", "etc" main and "etc" test, plain
// transfers and ERC-20, values with leading zero bytes, signatures whose r
// or s is below 2^248, random chain ids asked for with "chainid" (one step
// and two), the recovery id of a signature made outside, and which address
// texts are taken, mixed case included.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "addon_eth_testing.h"
#include "text/text.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/bcm_sign.h"
#include "tolvaris/runmodule.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;

const std::string kOracleDir = std::string(TV_ORACLES_DIR) + "/eth";

Json::Value Send(const std::string& request) {
  char* out = nullptr;
  const int rc = RunModule(request.c_str(), &out);
  EXPECT_NE(out, nullptr);
  const Json::Value envelope = tvt::ParseJson(out != nullptr ? out : "{}");
  FreeMem(out);
  EXPECT_EQ(rc, 0) << request << "\n" << envelope;
  EXPECT_EQ(envelope["result"].asString(), "success") << request << "\n" << envelope;
  return envelope["return"];
}

std::string Request(const std::string& action, const Json::Value& args, const std::string& coin) {
  Json::Value r;
  r["action"] = action;
  r["addon"] = "eth";
  if (!coin.empty()) r["coin"] = coin;
  r["args"] = args;
  return Json::FastWriter().write(r);
}

class AddonEthOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Json::Value args;
    args["addon"] = "eth";
    args["libpath"] = TV_OUT_DIR;
    Json::Value r;
    r["action"] = "AddModule";
    r["args"] = args;
    Send(Json::FastWriter().write(r));
  }
};

struct Chain {
  const char* coin;  // top-level "coin"; empty: the add-on name
  const char* network;
  uint64_t chainId;
};
const Chain kChains[] = {{"", "main", 0}, {"etc", "main", 61}, {"etc", "test", 62}};

struct Case {
  Chain chain;
  Bytes pri;
  std::string pub, nonce, gasprice, gaslimit, to, value;
  bool erc20 = false;
  std::string token, tokenTo, tokenValue;
  std::string chainid;  // txinfo "chainid"; empty: absent
};

std::string Number(tvt::TestRng& rng, int maxBits, bool nonzero) {
  const int bits = static_cast<int>(rng.Below(static_cast<uint32_t>(maxBits))) + 1;
  uint64_t v = bits == 64 ? rng.Next() : rng.Next() & ((1ull << bits) - 1);
  if (nonzero && v == 0) v = 1;
  if (rng.Below(2) == 0) return std::to_string(v);
  std::ostringstream hex;
  hex << "0x" << std::hex << v;
  return hex.str();
}

// Big-endian amount bytes, often with zero bytes in front.
std::string Amount(tvt::TestRng& rng, size_t maxBytes) {
  switch (rng.Below(6)) {
    case 0: return "0x00";
    case 1: return "0x000001";
    default: {
      const size_t n = rng.Below(static_cast<uint32_t>(maxBytes)) + 1;
      Bytes b(rng.Below(3), 0);
      const Bytes body = rng.RandBytes(n);
      b.insert(b.end(), body.begin(), body.end());
      return BytesToHex(b);
    }
  }
}

std::string PubOf(const Bytes& pri) { return etht::PubOf(BytesToHex(pri)); }

Case RandomCase(tvt::TestRng& rng, const Chain& chain, bool erc20) {
  Case c;
  c.chain = chain;
  c.pri = rng.RandBytes(32);
  c.pub = PubOf(c.pri);
  c.nonce = Number(rng, 53, false);
  c.gasprice = Number(rng, 64, true);
  c.gaslimit = Number(rng, 64, true);
  c.to = BytesToHex(rng.RandBytes(20));
  c.value = Amount(rng, 32);
  if (erc20) {
    c.erc20 = true;
    c.token = BytesToHex(rng.RandBytes(20));
    c.tokenTo = BytesToHex(rng.RandBytes(20));
    c.tokenValue = Amount(rng, 30);  // at most 32 bytes with its zeros
  }
  return c;
}

Json::Value TxInfo(const Case& c, bool withPri) {
  Json::Value tx;
  tx["nonce"] = c.nonce;
  tx["gasprice"] = c.gasprice;
  tx["gaslimit"] = c.gaslimit;
  tx["to"] = c.to;
  tx["value"] = c.value;
  if (c.erc20) {
    tx["contract"]["addr"] = c.token;
    tx["contract"]["to"] = c.tokenTo;
    tx["contract"]["value"] = c.tokenValue;
  }
  if (!c.chainid.empty()) tx["chainid"] = c.chainid;
  if (withPri)
    tx["wallet"]["pri"] = BytesToHex(c.pri);
  else
    tx["wallet"]["pub"] = c.pub;
  return tx;
}

Json::Value Args(const Case& c, bool withPri) {
  Json::Value args;
  args["network"] = c.chain.network;
  args["txinfo"] = TxInfo(c, withPri);
  return args;
}

// The signature the core gives for the case's signing hash.
void CoreSignature(const Case& c, Bytes& r, Bytes& s) {
  const Json::Value u = Send(Request("GenUnsignedTx", Args(c, false), c.chain.coin));
  const Bytes hash = HexToBytes(u["signinfos"][0]["signaturehash"].asString());
  unsigned char rb[33], sb[33];
  int rLen = 33, sLen = 33;
  uint32_t rec = 0;
  ASSERT_EQ(BCMGenSignature(0, c.pri.data(), 32, 0, hash.data(), 32, 0, rb, &rLen, sb, &sLen, &rec), 0);
  r.assign(rb, rb + rLen);
  s.assign(sb, sb + sLen);
}

bool Below2To248(const Bytes& v) { return v.size() == 32 && v[0] == 0; }

std::string OracleLine(const Case& c) {
  Json::Value q;
  q["op"] = "tx";
  q["pri"] = BytesToHex(c.pri);
  q["nonce"] = c.nonce;
  q["gasprice"] = c.gasprice;
  q["gaslimit"] = c.gaslimit;
  q["to"] = c.to;
  q["value"] = c.value == "0x" ? "0x0" : c.value;
  q["chainid"] = c.chainid.empty() ? std::to_string(c.chain.chainId) : c.chainid;
  if (c.erc20) {
    q["erc20"]["token"] = c.token;
    q["erc20"]["to"] = c.tokenTo;
    q["erc20"]["value"] = c.tokenValue;
  }
  Json::Value a;
  a["op"] = "addr";
  a["pub"] = c.pub;
  return Json::FastWriter().write(q) + Json::FastWriter().write(a);
}

std::vector<Json::Value> Lines(const std::string& text) {
  std::vector<Json::Value> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(tvt::ParseJson(line));
  return out;
}

// The library's answer to each line of `in`, in one run of the oracle.
std::vector<Json::Value> AskLibrary(const std::string& in) {
  return Lines(tvt::RunNode(tvt::ReadFile(kOracleDir + "/eth_oracle.js"), in));
}

uint64_t ReadNumber(const std::string& text) { return StrToUInt64(text); }

// The library's answers to the cases' oracle lines (a transaction and an
// address each) and the strict decoder's to their signed transactions;
// false when a count is off.
bool AskOracles(const std::string& oracleIn, const std::string& rawList, size_t cases, std::vector<Json::Value>& oracle,
                std::vector<Json::Value>& decoded) {
  oracle = AskLibrary(oracleIn);
  decoded = Lines(tvt::RunPython(tvt::ReadFile(kOracleDir + "/decode_tx.py"), rawList));
  EXPECT_EQ(oracle.size(), 2 * cases);
  EXPECT_EQ(decoded.size(), cases);
  return oracle.size() == 2 * cases && decoded.size() == cases;
}

TEST_F(AddonEthOracle, TransactionsAddressesHashesAndIdsMatch) {
  tvt::TestRng rng(0x5eed0e7);
  std::vector<Case> cases;
  for (int i = 0; i < 150; ++i) cases.push_back(RandomCase(rng, kChains[i % 3], (i / 3) % 2 == 1));
  // Nonces searched until r, or s, of the signature is below 2^248: their
  // encodings lose the leading zero byte.
  int shortR = 0, shortS = 0;
  for (int k = 0; k < 6; ++k) {
    Case c = RandomCase(rng, kChains[k % 3], k % 2 == 1);
    const bool wantR = k < 3;
    for (uint64_t nonce = 0; nonce < 4000; ++nonce) {
      c.nonce = std::to_string(nonce);
      Bytes r, s;
      CoreSignature(c, r, s);
      if (wantR ? Below2To248(r) : Below2To248(s)) {
        (wantR ? shortR : shortS)++;
        cases.push_back(c);
        break;
      }
    }
  }
  EXPECT_EQ(shortR, 3);
  EXPECT_EQ(shortS, 3);

  std::string oracleIn, rawList;
  struct Got {
    std::string address, rawtx, hash, txid;
  };
  std::vector<Got> got;
  for (const Case& c : cases) {
    Json::Value addrArgs;
    addrArgs["addrinfo"]["pubs"][0]["pub"] = c.pub;
    Got g;
    g.address = Send(Request("GenAddr", addrArgs, "")).get("addr", "").asString();
    g.rawtx = Send(Request("GenTx", Args(c, true), c.chain.coin)).get("rawtx", "").asString();
    g.hash = Send(Request("GenUnsignedTx", Args(c, false), c.chain.coin))["signinfos"][0]["signaturehash"].asString();
    Json::Value idArgs;
    idArgs["txinfo"]["rawtx"] = g.rawtx;
    g.txid = Send(Request("GenTxID", idArgs, "")).get("txid", "").asString();
    got.push_back(g);
    oracleIn += OracleLine(c);
    rawList += g.rawtx + "\n";
  }
  std::vector<Json::Value> oracle, decoded;
  ASSERT_TRUE(AskOracles(oracleIn, rawList, cases.size(), oracle, decoded));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Json::Value& tx = oracle[2 * i];
    const Json::Value& addr = oracle[2 * i + 1];
    const Json::Value& d = decoded[i];
    SCOPED_TRACE("case " + std::to_string(i) + " chain " + std::to_string(c.chain.chainId) + " nonce " + c.nonce +
                 " value " + c.value + (c.erc20 ? " erc20 " + c.tokenValue : ""));
    EXPECT_EQ(got[i].address, addr["address"].asString());
    EXPECT_EQ(got[i].rawtx, tx["raw"].asString());
    EXPECT_EQ(got[i].hash, tx["unsignedhash"].asString());
    EXPECT_EQ(got[i].txid, tx["hash"].asString());
    // A node's strict decoding: canonical integers, the sender and chain id.
    ASSERT_TRUE(d["ok"].asBool()) << d["why"].asString() << " " << got[i].rawtx;
    EXPECT_EQ(d["from"].asString(), got[i].address);
    EXPECT_EQ(d["chainid"].asUInt64(), c.chain.chainId);
    EXPECT_EQ(d["nonce"].asString(), std::to_string(ReadNumber(c.nonce)));
    EXPECT_EQ(d["gasprice"].asString(), std::to_string(ReadNumber(c.gasprice)));
    EXPECT_EQ(d["gaslimit"].asString(), std::to_string(ReadNumber(c.gaslimit)));
    EXPECT_EQ(d["to"].asString(), c.erc20 ? c.token : c.to);
    // The ERC-20 data is the library's ABI encoding of transfer(address,uint256).
    EXPECT_EQ(d["data"].asString(), tx["data"].asString());
    if (c.erc20) {
      EXPECT_EQ(d["value"].asString(), "0");
    }
  }
}

// A chain id drawn from the whole range: small ones, 1 and 2^32 - 1, and any.
std::string RandomChainId(tvt::TestRng& rng, int i) {
  if (i == 0) return "1";
  if (i == 1) return "4294967295";
  switch (rng.Below(3)) {
    case 0: return std::to_string(rng.Below(200) + 1);
    case 1: return std::to_string(rng.Below(0xffffffffu) + 1);
    default: return std::to_string((rng.Next() & 0xffffff) + 1);
  }
}

// "chainid" makes GenTx sign as the library signs for that chain, on "eth"
// for any id and on "etc" for its own; GenUnsignedTx, a signature made
// outside and GenSignedTx give the same transaction; a node's decoding
// recovers the sender and the chain id.
TEST_F(AddonEthOracle, ReplayProtectedTransactionsMatch) {
  tvt::TestRng rng(0xc4a1d);
  std::vector<Case> cases;
  for (int i = 0; i < 120; ++i) {
    const Chain& chain = kChains[i % 3];
    Case c = RandomCase(rng, chain, (i / 3) % 2 == 1);
    c.chainid = chain.chainId == 0 ? RandomChainId(rng, i / 3) : std::to_string(chain.chainId);
    cases.push_back(c);
  }
  std::string oracleIn, rawList;
  std::vector<std::string> rawtx, hashes;
  for (const Case& c : cases) {
    const std::string raw = Send(Request("GenTx", Args(c, true), c.chain.coin)).get("rawtx", "").asString();
    const Json::Value u = Send(Request("GenUnsignedTx", Args(c, false), c.chain.coin));
    Json::Value infos = u["signinfos"];
    std::string recovery;
    infos[0]["signature"] = etht::SignatureForm(infos[0]["signaturehash"].asString(), BytesToHex(c.pri), 0, recovery);
    infos[0]["recovery"] = recovery;
    Json::Value args;
    args["network"] = c.chain.network;
    args["txinfo"]["unsignedtxinfo"] = u["unsignedtxinfo"];
    args["txinfo"]["signinfos"] = infos;
    EXPECT_EQ(Send(Request("GenSignedTx", args, c.chain.coin)).get("rawtx", "").asString(), raw) << c.chainid;
    rawtx.push_back(raw);
    hashes.push_back(u["signinfos"][0]["signaturehash"].asString());
    oracleIn += OracleLine(c);
    rawList += raw + "\n";
  }
  std::vector<Json::Value> oracle, decoded;
  ASSERT_TRUE(AskOracles(oracleIn, rawList, cases.size(), oracle, decoded));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + " coin " + c.chain.coin + " chainid " + c.chainid);
    EXPECT_EQ(rawtx[i], oracle[2 * i]["raw"].asString());
    EXPECT_EQ(hashes[i], oracle[2 * i]["unsignedhash"].asString());
    ASSERT_TRUE(decoded[i]["ok"].asBool()) << decoded[i]["why"].asString() << " " << rawtx[i];
    EXPECT_EQ(decoded[i]["chainid"].asString(), c.chainid);
    EXPECT_EQ(decoded[i]["from"].asString(), oracle[2 * i + 1]["address"].asString());
  }
}

// The two-step road with the library as the outside signer: its r, s and
// recovery id for each signing hash. The library's id gives a transaction
// whose sender, as the library recovers it, is the wallet; the other id is
// refused, and so is the empty text when the id is 1; the high twin n - s
// is refused with the library's id and written, the same transaction, with
// its own. Chain ids: none, 1, the largest taken, random ones, and "etc".
TEST_F(AddonEthOracle, SignerRecoveryIdsMakeTheWalletTheSender) {
  tvt::TestRng rng(0x7ec0);
  std::vector<Case> cases;
  std::vector<Json::Value> firstSteps;
  // Each case's signature and its wallet's address, asked of the library in
  // one run.
  std::string oracleIn;
  for (int i = 0; i < 48; ++i) {
    const bool etc = i % 8 == 7;
    Case c = RandomCase(rng, kChains[etc ? 1 + i / 8 % 2 : 0], i % 2 == 1);
    const char* fixed[] = {"", "1", "4294967295"};
    if (!etc) c.chainid = i % 4 < 3 ? fixed[i % 4] : RandomChainId(rng, 2);
    const Json::Value u = Send(Request("GenUnsignedTx", Args(c, false), c.chain.coin));
    Json::Value q;
    q["op"] = "sign";
    q["pri"] = BytesToHex(c.pri);
    q["hash"] = u["signinfos"][0]["signaturehash"];
    Json::Value a;
    a["op"] = "addr";
    a["pub"] = c.pub;
    oracleIn += Json::FastWriter().write(q) + Json::FastWriter().write(a);
    cases.push_back(c);
    firstSteps.push_back(u);
  }
  const std::vector<Json::Value> answers = AskLibrary(oracleIn);
  ASSERT_EQ(answers.size(), 2 * cases.size());

  struct Written {
    size_t index;
    std::string what, rawtx;
  };
  std::vector<Written> written;
  std::string senderIn;
  int ids[2] = {0, 0}, refused = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Json::Value& signature = answers[2 * i];
    const Bytes r = HexToBytes(signature["r"].asString()), s = HexToBytes(signature["s"].asString());
    const int id = signature["yparity"].asInt();
    ++ids[id];
    struct Attempt {
      const char* what;
      Bytes s;
      std::string recovery;
      bool written;
    } attempts[] = {
        {"the library's id", s, std::to_string(id), true},
        {"the other id", s, std::to_string(id ^ 1), false},
        {"the empty text", s, "", id == 0},
        {"high twin, the library's id", etht::HighTwin(s), std::to_string(id), false},
        {"high twin, its own id", etht::HighTwin(s), std::to_string(id ^ 1), true},
    };
    std::string first;
    for (const Attempt& at : attempts) {
      SCOPED_TRACE("case " + std::to_string(i) + " chainid " + c.chainid + " " + c.chain.coin + ": " + at.what);
      Json::Value args;
      args["network"] = c.chain.network;
      args["txinfo"]["unsignedtxinfo"] = firstSteps[i]["unsignedtxinfo"];
      args["txinfo"]["signinfos"] = firstSteps[i]["signinfos"];
      args["txinfo"]["signinfos"][0]["signature"] = etht::Form(r, at.s);
      args["txinfo"]["signinfos"][0]["recovery"] = at.recovery;
      char* out = nullptr;
      const int rc = RunModule(Request("GenSignedTx", args, c.chain.coin).c_str(), &out);
      const Json::Value envelope = tvt::ParseJson(out != nullptr ? out : "{}");
      FreeMem(out);
      if (!at.written) {
        ++refused;
        EXPECT_EQ(rc, 1203);
        EXPECT_NE(envelope["return"]["error"]["err_msg"].asString().find(
                      "GenerateETHSignedTx:471[recovery does not recover pubkey !!]"),
                  std::string::npos)
            << envelope;
        EXPECT_FALSE(envelope["return"].isMember("rawtx"));
        continue;
      }
      ASSERT_EQ(rc, 0) << envelope;
      const std::string raw = envelope["return"]["rawtx"].asString();
      // One transaction whatever form of the signature was sent.
      if (first.empty()) first = raw;
      EXPECT_EQ(raw, first);
      written.push_back({i, at.what, raw});
      Json::Value q;
      q["op"] = "sender";
      q["raw"] = raw;
      senderIn += Json::FastWriter().write(q);
    }
  }
  const std::vector<Json::Value> senders = AskLibrary(senderIn);
  ASSERT_EQ(senders.size(), written.size());
  for (size_t k = 0; k < written.size(); ++k)
    EXPECT_EQ(senders[k]["from"].asString(), answers[2 * written[k].index + 1]["address"].asString())
        << "case " << written[k].index << ": " << written[k].what << " " << written[k].rawtx;
  EXPECT_GT(ids[0], 10);
  EXPECT_GT(ids[1], 10);
  EXPECT_GT(refused, 100);
}

// Address texts of random accounts: lower case, capitals, the library's
// checksummed form, that form with one letter's case flipped, and random
// case. GenTx takes exactly the texts the library takes, and each pays the
// account its digits name.
TEST_F(AddonEthOracle, AddressTextsAreTakenAsTheLibraryTakesThem) {
  tvt::TestRng rng(0xadd7e55);
  const Case base = RandomCase(rng, kChains[0], false);
  struct Text {
    std::string lower, text;
  };
  std::vector<Text> texts;
  std::string oracleIn;
  auto add = [&](const std::string& lower, const std::string& text) {
    texts.push_back({lower, text});
    Json::Value q;
    q["op"] = "address";
    q["text"] = text;
    oracleIn += Json::FastWriter().write(q);
  };
  for (int i = 0; i < 100; ++i) {
    const std::string lower = BytesToHex(rng.RandBytes(20));
    add(lower, lower);
    add(lower, "0x" + ToUpper(lower.substr(2)));
    std::string mixed = lower;
    for (size_t k = 2; k < mixed.size(); ++k)
      if (mixed[k] >= 'a' && rng.Below(2) == 0) mixed[k] = static_cast<char>(mixed[k] - 'a' + 'A');
    add(lower, mixed);
  }
  // The checksummed forms, asked of the library first.
  const std::vector<Json::Value> first = AskLibrary(oracleIn);
  ASSERT_EQ(first.size(), texts.size());
  for (size_t i = 0; i < first.size(); i += 3) {
    const std::string checksummed = first[i]["address"].asString();
    add(texts[i].lower, checksummed);
    std::vector<size_t> letters;
    for (size_t k = 2; k < checksummed.size(); ++k)
      if (std::isalpha(static_cast<unsigned char>(checksummed[k]))) letters.push_back(k);
    if (letters.empty()) continue;
    std::string flipped = checksummed;
    char& ch = flipped[letters[rng.Below(static_cast<uint32_t>(letters.size()))]];
    ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
    add(texts[i].lower, flipped);
  }
  const std::vector<Json::Value> verdicts = AskLibrary(oracleIn);
  ASSERT_EQ(verdicts.size(), texts.size());
  int accepted = 0, refused = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].text);
    Json::Value args = Args(base, true);
    args["txinfo"]["to"] = texts[i].text;
    char* out = nullptr;
    const int rc = RunModule(Request("GenTx", args, "").c_str(), &out);
    const Json::Value envelope = tvt::ParseJson(out != nullptr ? out : "{}");
    FreeMem(out);
    EXPECT_EQ(rc == 0, verdicts[i]["valid"].asBool()) << envelope;
    if (rc != 0) {
      ++refused;
      EXPECT_FALSE(envelope["return"].isMember("rawtx"));
      continue;
    }
    ++accepted;
    const std::string raw = envelope["return"]["rawtx"].asString();
    EXPECT_NE(raw.find("94" + texts[i].lower.substr(2)), std::string::npos) << raw;
  }
  EXPECT_GE(accepted, 300);
  EXPECT_GT(refused, 150);
}

}  // namespace
