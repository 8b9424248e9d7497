#!/usr/bin/env bash
# A session with tolvaris-run: from a mnemonic to a signed Bitcoin
# transaction (one P2WPKH input, two outputs) and a signed Ethereum
# transaction, one JSON request at a time.
#
#   bash session.sh [PREFIX]
#
# PREFIX is where the package is installed (default: the folder above the
# tolvaris-run found on PATH); the add-ons are looked for in PREFIX/lib, or
# in TOLVARIS_ADDON_DIR when it is set.
#
# Every reply is an envelope {"action":...,"result":"success"|"fail",
# "return":{...}} that echoes the request's arguments, private keys
# included: this session prints only the members it needs. The mnemonic is
# BIP39's published test mnemonic; never send funds to its keys.
set -euo pipefail

prefix=${1:-$(dirname "$(dirname "$(command -v tolvaris-run)")")}
run=$prefix/bin/tolvaris-run
addons=${TOLVARIS_ADDON_DIR:-$prefix/lib}

# Sends requests to one tolvaris-run (an add-on loaded by an earlier request
# serves the later ones) and prints the last envelope. tolvaris-run exits 1
# when a request fails, which ends this script (set -e, pipefail).
send() {
  printf '%s\n' "$@" | "$run" | tail -n 1
}
# The text of the member "$1" of the envelope on standard input.
member() {
  sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"
}

mnemonic="abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"

# The seed of the mnemonic, without a passphrase.
seed=$(send "{\"action\":\"ConvMnemonicToSeed\",\"args\":{\"mnemonic\":\"$mnemonic\",\"passphrase\":\"\"}}" |
  member seed)

# ---- Bitcoin ----------------------------------------------------------------

# The key m/44'/0'/0'/0/0 ("cointype" 0 is Bitcoin; the core's GenLeafNode
# derives m/44'/cointype'/0'/0/index on secp256k1).
reply=$(send "{\"action\":\"GenLeafNode\",\"args\":{\"algo\":\"secp256k1\",\"masterseed\":\"$seed\",\"cointype\":\"0\",\"index\":\"0\"}}")
btc_pri=$(member cpri <<<"$reply")
btc_pub=$(member cpub <<<"$reply")
echo "bitcoin public key m/44'/0'/0'/0/0: $btc_pub"

# The add-on: loaded by a request, in the same process as what it serves.
add_btc="{\"action\":\"AddModule\",\"args\":{\"addon\":\"btc\",\"libpath\":\"$addons\"}}"

# Its P2WPKH (native segwit) address on the main network.
address=$(send "$add_btc" "{\"action\":\"GenAddr\",\"addon\":\"btc\",\"args\":{\"network\":\"main\",\"addrinfo\":{\"pubs\":[{\"pub\":\"$btc_pub\"}],\"addr_type\":\"p2wpkh\"}}}" |
  member addr)
echo "P2WPKH address: $address"

# The output script that address stands for, 0014 || HASH160(public key):
# the transaction below spends such an output, and "prespub" says so.
sha=$(send "{\"action\":\"GenHashMessage\",\"args\":{\"hashalgo\":\"SHA256\",\"data\":\"$btc_pub\"}}" | member md)
hash160=$(send "{\"action\":\"GenHashMessage\",\"args\":{\"hashalgo\":\"RIP160\",\"data\":\"$sha\"}}" | member md)
prespub=0x0014${hash160#0x}
echo "its output script: $prespub"

# One input: output 0 of an earlier transaction ("prehex", its id in the
# order block explorers show), which paid 100000 satoshi ("prevalue") to
# the address above. Two outputs: 60000 to another address, 39000 back to
# our own as change; the 1000 left over is the fee. Amounts are decimal
# satoshi; "version" is the 4-byte field as hex, little-endian (version 2).
txinfo="{\"version\":\"0x02000000\",
  \"input\":[{\"prehex\":\"0x4ce18f49ba153a51bcda9bb80d7f978e3de6e81b5fc326f00465464530c052f4\",\"preidx\":\"0\",
    \"prevalue\":\"100000\",\"prespub\":\"$prespub\",\"wallet\":{\"pri\":\"$btc_pri\"}}],
  \"output\":[{\"dest\":\"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4\",\"value\":\"60000\"},
    {\"dest\":\"$address\",\"value\":\"39000\"}]}"
txinfo=$(tr -d '\n ' <<<"$txinfo")
reply=$(send "$add_btc" "{\"action\":\"GenTx\",\"addon\":\"btc\",\"args\":{\"network\":\"main\",\"txinfo\":$txinfo}}")
echo "signed bitcoin transaction: $(member rawtx <<<"$reply")"

# ---- Ethereum ---------------------------------------------------------------

# The key m/44'/60'/0'/0/0 and its address.
reply=$(send "{\"action\":\"GenLeafNode\",\"args\":{\"algo\":\"secp256k1\",\"masterseed\":\"$seed\",\"cointype\":\"60\",\"index\":\"0\"}}")
eth_pri=$(member cpri <<<"$reply")
eth_pub=$(member cpub <<<"$reply")
add_eth="{\"action\":\"AddModule\",\"args\":{\"addon\":\"eth\",\"libpath\":\"$addons\"}}"
eth_address=$(send "$add_eth" "{\"action\":\"GenAddr\",\"addon\":\"eth\",\"args\":{\"addrinfo\":{\"pubs\":[{\"pub\":\"$eth_pub\"}]}}}" |
  member addr)
echo "ethereum address m/44'/60'/0'/0/0: $eth_address"

# A legacy transaction: nonce 0, gas price 20 gwei, 21000 gas, 0.01 ether
# ("value" is "0x" hex wei) to another address. Signed without a chain id
# (v is 27 or 28); docs/conventions.md says what that means for replay.
txinfo="{\"nonce\":\"0\",\"gasprice\":\"20000000000\",\"gaslimit\":\"21000\",
  \"to\":\"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf\",\"value\":\"0x2386f26fc10000\",
  \"wallet\":{\"pri\":\"$eth_pri\"}}"
txinfo=$(tr -d '\n ' <<<"$txinfo")
reply=$(send "$add_eth" "{\"action\":\"GenTx\",\"addon\":\"eth\",\"args\":{\"txinfo\":$txinfo}}")
echo "signed ethereum transaction: $(member rawtx <<<"$reply")"
