// The self-tests as a host runs them: "AddModule" sample, then each
// "TestBCModule" through tolvaris-run, its report checked line by line: the
// add-on prints it to standard output, which tolvaris-run points at standard
// error so that its own standard output holds the envelopes alone. A
// preloaded shim that spoils one export family's results makes the matching
// self-test fail at that step: the lines before it are printed, none after,
// and the reply carries the error object.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_vectors.h"

namespace {

// Runs the sample add-on's self-tests through tolvaris-run in a child shell and checks both what
// the tool replies and what the add-on prints. RunSelfTest pipes two requests into the tool,
// AddModule and then TestBCModule. It can also preload the fault shim chosen through TV_FAULT. It
// reads the envelopes from the tool's standard output and the report from a temporary file that
// receives its standard error. ExpectedReport rebuilds the exact report lines from the stored
// vectors. The first test compares a clean run with all of those lines, and the second compares a
// spoiled run with the lines printed before the failing step.
const std::string kTool = std::string(TV_OUT_DIR) + "/tolvaris-run";
const std::string kShim = std::string(TV_TEST_ADDON_DIR) + "/tv-fault-shim.so";

struct Outcome {
  int status;
  std::vector<std::string> report;  // lines that are not envelopes
  Json::Value last;                 // the last envelope
};

// Returns status -1 with an empty report when the temporary file or the pipe cannot be made;
// otherwise status is the tool's exit code, or -1 if it did not exit normally.
Outcome RunSelfTest(const std::string& name, const std::string& fault = "") {
  const std::string input = std::string(R"({"action":"AddModule","args":{"addon":"sample","libpath":")") + TV_OUT_DIR +
                            "\"}}\n" + R"({"action":"TestBCModule","addon":"sample","args":{"bcmodule":")" + name +
                            "\"}}\n";
  // The whole input becomes printf's single-quoted argument, with a newline after each request so
  // the tool reads exactly two lines.
  std::string cmd = "printf '%s' '" + input + "' | ";
  // The assignments follow the pipe sign, so TV_FAULT and LD_PRELOAD reach only tolvaris-run and
  // not printf.
  if (!fault.empty()) cmd += "TV_FAULT=" + fault + " LD_PRELOAD=" + kShim + " ";
  // mkstemp rewrites the XXXXXX in place, so errPath then names the created file; the descriptor
  // is closed because the shell redirection reopens the file by name.
  char errPath[] = "/tmp/tv-sample-report-XXXXXX";
  const int errFd = mkstemp(errPath);
  Outcome r{-1, {}, {}};
  if (errFd < 0) return r;
  close(errFd);
  // Standard error goes to the file, so the pipe read below carries only envelopes.
  cmd += kTool + " 2>" + errPath;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::istringstream lines(out);
  // Each standard output line must begin with {"action": and parse as JSON; r.last ends up holding
  // the final line, the reply to TestBCModule.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("{\"action\":", 0), 0u) << "not an envelope on standard output: " << line;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream s(line);
    EXPECT_TRUE(Json::parseFromStream(b, s, &r.last, &errs)) << line;
  }
  std::ifstream err(errPath);
  // The report is the standard error lines in the order they were printed.
  for (std::string line; std::getline(err, line);) r.report.push_back(line);
  unlink(errPath);
  return r;
}

// A vector takes part only when its first field is the string "0".
bool Runs(const char* const* v) { return std::string(v[0]) == "0"; }
// Maps the selector "0" to 1 and every other value to 11; the result is printed in the third
// bracket of the ECDSA signature lines.
int HashId(const char* sel) { return std::string(sel) == "0" ? 1 : 11; }

// The report each self-test must print, from the stored vectors.
std::vector<std::string> ExpectedReport(const std::string& name) {
  // Lines come in the order the self-test prints them; a name with no branch here, such as
  // BCMGenEntropy, whose value changes each run, yields an empty list.
  std::vector<std::string> lines;
  // snprintf truncates any line longer than 2047 characters.
  char buf[2048];
  if (name == "BCMGenBase64") {
    lines.push_back(std::string("GenBase64Encode [") + kTestBytes + "] => [" + kExpectedBase64 + "]");
    lines.push_back(std::string("GenBase64Decode [") + kExpectedBase64 + "] => [" + kTestBytes + "]");
  } else if (name == "BCMGenBase58") {
    lines.push_back(std::string("GenBase58CheckEncode [") + kTestBytes + "] => [" + kExpectedBase58Check + "]");
    lines.push_back(std::string("GenBase58CheckDecode [") + kExpectedBase58Check + "] => [" + kTestBytes + "]");
  } else if (name == "BCMGenHashMessage") {
    // One line per stored digest, each over the same input with an empty first bracket.
    for (const char* md : kExpectedDigests)
      lines.push_back(std::string("GenHashMessage [][") + kTestBytes + "] => [" + md + "]");
  } else if (name == "BCMGenMnemonic") {
    lines.push_back(std::string("GenMnemonic [") + kMnemonicEntropy + "] => [" + kExpectedMnemonic + "]");
  } else if (name == "BCMGenSignature") {
    for (const auto& v : ECDSATestVectors)
      if (v[1][0] != '\0' && Runs(v)) {
        std::snprintf(buf, sizeof buf, "GenSignature [%s][%s][%d][%d] => [%s][%s][%s]", v[1], v[3], HashId(v[4]),
                      std::string(v[5]) == "0" ? 0 : 1, v[6], v[7], v[8]);
        lines.push_back(buf);
      }
    // Ed25519 vectors with an empty field 0 are skipped; these lines follow all the ECDSA lines.
    for (const auto& v : Ed25519TestVectors)
      if (v[0][0] != '\0')
        lines.push_back(std::string("GenSignature_ED [") + v[0] + "][" + v[2] + "][" + v[3] + "][" + v[4] + "] => [" +
                        v[5] + "]");
  } else if (name == "BCMVerifySignature") {
    for (const auto& v : ECDSATestVectors)
      if (v[1][0] != '\0' && Runs(v)) {
        // The fourth bracket is a fixed 0 here, and the fields are printed in a different order
        // from the GenSignature line.
        std::snprintf(buf, sizeof buf, "VerifySignature [%s][%s][%d][0][%s][%s] => success", v[2], v[6], HashId(v[4]),
                      v[7], v[3]);
        lines.push_back(buf);
      }
    for (const auto& v : Ed25519TestVectors)
      if (v[0][0] != '\0')
        lines.push_back(std::string("VerifySignature_ED [") + v[1] + "][" + v[5] + "][" + v[2] + "][" + v[4] + "][" +
                        v[3] + "] => success");
  }
  return lines;
}

// The counts in the table must match what ExpectedReport builds; BCMGenEntropy, which has no
// stored value, gets a shape check instead.
TEST(SampleReport, EverySelfTestPrintsItsLines) {
  const struct {
    const char* name;
    size_t lines;
  } tests[] = {{"BCMGenEntropy", 1},  {"BCMGenBase64", 2},     {"BCMGenBase58", 2},       {"BCMGenHashMessage", 4},
               {"BCMGenMnemonic", 1}, {"BCMGenSignature", 22}, {"BCMVerifySignature", 22}};
  for (const auto& t : tests) {
    const Outcome r = RunSelfTest(t.name);
    EXPECT_EQ(r.status, 0) << t.name;
    EXPECT_EQ(r.last["result"].asString(), "success") << t.name;
    EXPECT_EQ(r.last["return"]["bcmodule"].asString(), t.name);
    // ASSERT stops here on a wrong count, so report[0] below is never read from an empty list.
    ASSERT_EQ(r.report.size(), t.lines) << t.name;
    if (std::string(t.name) == "BCMGenEntropy") {
      // "Entropy [0x" and 40 lower-case hex digits, then "]".
      const std::string& line = r.report[0];
      // 11 characters of prefix, 40 hex digits and "]" make 52; searching from index 11 must first
      // reach a non-hex character at the closing bracket, index 51.
      const bool shaped = line.size() == 52 && line.rfind("Entropy [0x", 0) == 0 && line.back() == ']' &&
                          line.find_first_not_of("0123456789abcdef", 11) == 51;
      EXPECT_TRUE(shaped) << line;
      continue;
    }
    EXPECT_EQ(r.report, ExpectedReport(t.name)) << t.name;
  }
}

TEST(SampleReport, ASpoiledExportFailsItsSelfTest) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a preloaded library cannot come before the sanitizer's runtime";
#endif
  const struct {
    const char* fault;
    const char* name;
    // The _ED faults spoil only the Ed25519 half, so the 12 ECDSA lines built first are still
    // printed before the failure.
    size_t linesBefore;
  } cases[] = {
      {"BCMGenEntropy", "BCMGenEntropy", 0},
      {"BCMGenHashMessage", "BCMGenHashMessage", 0},
      {"BCMGenBase64", "BCMGenBase64", 0},
      {"BCMGenBase58", "BCMGenBase58", 0},
      {"BCMGenMnemonic", "BCMGenMnemonic", 0},
      {"BCMGenSignature", "BCMGenSignature", 0},
      {"BCMGenSignature_ED", "BCMGenSignature", 12},
      {"BCMVerifySignature", "BCMVerifySignature", 0},
      {"BCMVerifySignature_ED", "BCMVerifySignature", 12},
  };
  for (const auto& c : cases) {
    const Outcome r = RunSelfTest(c.name, c.fault);
    // A failed self-test makes the tool exit with 1, and the reply carries "fail" and the error
    // object.
    EXPECT_EQ(r.status, 1) << c.fault;
    EXPECT_EQ(r.last["result"].asString(), "fail") << c.fault;
    EXPECT_EQ(r.last["return"]["error"]["err_msg"].asString(), "TestBCModule Running Error") << c.fault;
    ASSERT_EQ(r.report.size(), c.linesBefore) << c.fault;
    const std::vector<std::string> all = ExpectedReport(c.name);
    // The report must equal exactly the first linesBefore expected lines, with nothing after them.
    EXPECT_EQ(r.report, std::vector<std::string>(all.begin(), all.begin() + c.linesBefore)) << c.fault;
  }
}

}  // namespace
