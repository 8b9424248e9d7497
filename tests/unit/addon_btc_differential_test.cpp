// GenAddr and MakeScriptPub against independent implementations: random keys
// for the five coins, both networks and every type, one key or m of n up to
// 16. The oracle is python-bitcoinlib (Base58Check, BIP 173 bech32, script
// building) with each coin's network parameters, and the npm package
// bchaddrjs for cash and BitPay addresses (installed by scripts/setup under
// tests/oracles). Each address pays the oracle's script on its own network,
// and is refused on the other network and with typos at every position.
#include <gtest/gtest.h>
#include <secp256k1.h>

#include <sstream>
#include <string>
#include <vector>

#include "addon_btc_testing.h"
#include "btc/params.h"
#include "btc/script.h"
#include "common/error_chain.h"
#include "tv_test.h"

namespace {

const char kOracle[] = R"PY(
import hashlib, json, os, subprocess, sys
from bitcoin import base58, segwit_addr
from bitcoin.core import Hash160
from bitcoin.core.script import (CScript, CScriptOp, OP_0, OP_CHECKMULTISIG, OP_CHECKSIG, OP_DUP,
                                 OP_EQUAL, OP_EQUALVERIFY, OP_HASH160)

# Version bytes (P2PKH main, test, P2SH main, test) and segwit prefixes.
VERSIONS = {'btc': (0x00, 0x6f, 0x05, 0xc4), 'ltc': (0x30, 0x6f, 0x32, 0x3a),
            'btg': (0x26, 0x6f, 0x17, 0xc4), 'bch': (0x00, 0x6f, 0x05, 0xc4), 'bsv': (0x00, 0x6f, 0x05, 0xc4)}
HRPS = {'btc': ('bc', 'tb'), 'ltc': ('ltc', 'tltc'), 'btg': ('btg', 'tbtg')}

oracles = sys.stdin.readline().strip()
cases = [json.loads(line) for line in sys.stdin if line.strip()]

def b58(version, payload):
    return str(base58.CBase58Data.from_bytes(payload, version))

out, convert = [], []
for c in cases:
    keys = [bytes.fromhex(k) for k in c['pubs']]
    if len(keys) == 1:
        data = keys[0]
    else:
        data = bytes(CScript([CScriptOp.encode_op_n(c['m'])] + keys +
                             [CScriptOp.encode_op_n(len(keys)), OP_CHECKMULTISIG]))
    test = c['net'] == 'test'
    v = VERSIONS[c['coin']]
    pkh, sh = (v[1], v[3]) if test else (v[0], v[2])
    t = c['type']
    h160 = Hash160(data)
    p2pkh = CScript([OP_DUP, OP_HASH160, h160, OP_EQUALVERIFY, OP_CHECKSIG])
    if t == 'P2PKH':
        row = [b58(pkh, h160), p2pkh, 'P2PKH']
    elif t == 'P2SH':
        row = [b58(sh, h160), CScript([OP_HASH160, h160, OP_EQUAL]), 'P2SH']
    elif t in ('P2SH(P2WPKH)', 'P2SH(P2WSH)'):
        program = CScript([OP_0, h160 if t == 'P2SH(P2WPKH)' else hashlib.sha256(data).digest()])
        nested = Hash160(program)
        row = [b58(sh, nested), CScript([OP_HASH160, nested, OP_EQUAL]), 'P2SH']
    elif t in ('P2WPKH', 'P2WSH'):
        program = h160 if t == 'P2WPKH' else hashlib.sha256(data).digest()
        hrp = HRPS[c['coin']][1 if test else 0]
        row = [segwit_addr.encode(hrp, 0, program), CScript([OP_0, program]), t]
    else:
        script_type = t.startswith('P2SH')
        legacy = b58(sh if script_type else pkh, h160)
        script = CScript([OP_HASH160, h160, OP_EQUAL]) if script_type else p2pkh
        base = 'P2SH' if script_type else 'P2PKH'
        if t.endswith('(CASH)'):
            convert.append(('cash', len(out)))
            kind = base + '(CASH)'
        elif test:
            kind = base  # test-network BitPay addresses keep the legacy version bytes
        else:
            convert.append(('bitpay', len(out)))
            kind = base + '(BITPAY)'
        row = [legacy, script, kind]
    out.append(row)

if convert:
    request = json.dumps([[kind, out[i][0]] for kind, i in convert])
    js = ("const b = require('bchaddrjs'); let s = ''; process.stdin.on('data', d => s += d);"
          "process.stdin.on('end', () => console.log(JSON.stringify(JSON.parse(s).map(([k, a]) =>"
          " k === 'cash' ? b.toCashAddress(a) : b.toBitpayAddress(a)))));")
    done = subprocess.run(['node', '-e', js], cwd=oracles, input=request.encode(), capture_output=True, check=True)
    for (kind, i), addr in zip(convert, json.loads(done.stdout)):
        out[i][0] = addr

for addr, script, kind in out:
    print(addr, bytes(script).hex(), kind)
)PY";

struct Case {
  std::string coin, net, type;
  std::vector<std::string> pubs;
  int m = 1;
};

std::string PubKey(secp256k1_context* ctx, tvt::TestRng& rng, bool compressed) {
  for (;;) {
    const tvt::Bytes sk = rng.RandBytes(32);
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_create(ctx, &pk, sk.data())) continue;
    unsigned char out[65];
    size_t len = sizeof out;
    secp256k1_ec_pubkey_serialize(ctx, out, &len, &pk,
                                  compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    return tvt::Hex(out, len);
  }
}

// Whether MakeScriptPub refuses `dest` for the coin on `network`.
bool Refused(const Json::Value& coinSpec, const std::string& network, const std::string& dest) {
  Json::Value output(Json::objectValue);
  output["dest"] = dest;
  ResetErrTrail();
  return MakeScriptPub(output, coinSpec, network) != 0 && !output.isMember("scriptpub");
}

// The typos of an address that no checksum should let through: every
// character left out, a "q" put in before the last one (the known blind spot
// of the bech32 checksum when the address ends in "p"), every character
// replaced by another of the alphabets, a letter turned to upper case.
std::vector<std::string> Typos(const std::string& addr, tvt::TestRng& rng) {
  static const std::string kChars = "qpzry9x8gf2tvdw0s3jn54khce6mua7l123456789ABCDEFGHJKLMNPQRSTUVWXYZbio";
  std::vector<std::string> typos;
  for (size_t i = 0; i < addr.size(); ++i) {
    typos.push_back(addr.substr(0, i) + addr.substr(i + 1));
    std::string other = addr;
    while (other[i] == addr[i]) other[i] = kChars[rng.Below(static_cast<uint32_t>(kChars.size()))];
    typos.push_back(other);
    if (addr[i] >= 'a' && addr[i] <= 'z') {
      std::string upper = addr;
      upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
      typos.push_back(upper);
    }
  }
  typos.push_back(addr.substr(0, addr.size() - 1) + "q" + addr.back());
  return typos;
}

bool IsScriptType(const std::string& t) { return (t.rfind("P2SH", 0) == 0 && t != "P2SH(P2WPKH)") || t == "P2WSH"; }
bool IsSegwitType(const std::string& t) { return t.find("W") != std::string::npos; }

TEST(BtcDifferential, AddressesAndScriptsAgreeWithIndependentLibraries) {
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  tvt::TestRng rng(20261210);
  const std::vector<std::string> segwitCoinTypes = {"P2PKH", "P2SH(P2WPKH)", "P2WPKH", "P2SH", "P2SH(P2WSH)", "P2WSH"};
  const std::vector<std::string> cashCoinTypes = {"P2PKH",        "P2SH",        "P2PKH(BITPAY)",
                                                  "P2SH(BITPAY)", "P2PKH(CASH)", "P2SH(CASH)"};
  std::vector<Case> cases;
  for (const char* coin : {"btc", "ltc", "btg", "bch", "bsv"}) {
    const bool cash = coin[0] == 'b' && coin[1] != 't';
    for (const char* net : {"main", "test"}) {
      for (const std::string& type : cash ? cashCoinTypes : segwitCoinTypes) {
        for (int rep = 0; rep < 4; ++rep) {
          Case c{coin, net, type, {}, 1};
          // Legacy types also take uncompressed keys; a legacy P2SH script
          // must fit 520 bytes (15 compressed keys, 7 uncompressed).
          const bool mayUncompress = !IsSegwitType(type);
          if (!IsScriptType(type)) {
            c.pubs.push_back(PubKey(ctx, rng, !(mayUncompress && rng.Below(3) == 0)));
          } else {
            const bool pushed = !IsSegwitType(type);
            const bool mixed = pushed && rng.Below(3) == 0;
            const uint32_t maxKeys = pushed ? (mixed ? 7 : 15) : 16;
            const uint32_t n = rep == 0 ? maxKeys : 2 + rng.Below(maxKeys - 1);
            for (uint32_t i = 0; i < n; ++i) c.pubs.push_back(PubKey(ctx, rng, !(mixed && rng.Below(2) == 0)));
            c.m = rep == 1 ? static_cast<int>(n) : 1 + static_cast<int>(rng.Below(n));
          }
          cases.push_back(c);
        }
      }
    }
  }
  secp256k1_context_destroy(ctx);

  std::ostringstream input;
  input << TV_FIXTURES_DIR << "/../oracles\n";
  for (const Case& c : cases) {
    Json::Value v;
    v["coin"] = c.coin;
    v["net"] = c.net;
    v["type"] = c.type;
    v["m"] = c.m;
    for (const std::string& p : c.pubs) v["pubs"].append(p);
    input << WriteJson(v, "") << "\n";
  }
  std::istringstream expected(tvt::RunPython(kOracle, input.str()));

  size_t checked = 0;
  for (const Case& c : cases) {
    std::string addr, script, kind;
    ASSERT_TRUE(expected >> addr >> script >> kind) << "oracle output ended early";
    const btct::Reply r = btct::GenAddr(btct::AddrInfo(c.pubs, c.type, c.pubs.size() > 1 ? c.m : 0), c.coin, c.net);
    const std::string what =
        c.coin + " " + c.net + " " + c.type + " " + std::to_string(c.m) + "/" + std::to_string(c.pubs.size());
    ASSERT_EQ(r.rc, 0) << what << "\n" << r.text;
    EXPECT_EQ(r.value["addr"].asString(), addr) << what;

    // The address decodes to the oracle's output script.
    Json::Value coinSpec, output(Json::objectValue);
    ASSERT_EQ(GetCoinSpec(coinSpec, c.coin), 0);
    output["dest"] = addr;
    ResetErrTrail();
    ASSERT_EQ(MakeScriptPub(output, coinSpec, c.net), 0) << what << " " << addr << " " << GetErrTrail();
    EXPECT_EQ(output["scriptpub"].asString(), "0x" + script) << what;
    EXPECT_EQ(output["addrtype"].asString(), kind) << what;

    // It pays on its own network only, and no typo of it pays at all.
    EXPECT_TRUE(Refused(coinSpec, c.net == "test" ? "main" : "test", addr)) << what << " " << addr;
    for (const std::string& typo : Typos(addr, rng)) {
      EXPECT_TRUE(Refused(coinSpec, c.net, typo)) << what << " " << addr << " -> " << typo;
    }
    ++checked;
  }
  EXPECT_EQ(checked, cases.size());
}

}  // namespace
