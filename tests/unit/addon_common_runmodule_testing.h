#ifndef TOLVARIS_TESTS_ADDON_COMMON_RUNMODULE_TESTING_H
#define TOLVARIS_TESTS_ADDON_COMMON_RUNMODULE_TESTING_H

// Add-on requests as a host sends them: "AddModule", then the core's
// RunModule; the envelope, the add-on's reply in it and the add-on's error
// chain.

#include <gtest/gtest.h>
#include <json/json.h>

#include <initializer_list>
#include <string>

#include "text/text.h"
#include "tolvaris/runmodule.h"
#include "tv_test.h"

namespace rmt {

struct Reply {
  int rc = -1;
  Json::Value envelope;
  Json::Value ret;    // the add-on's reply, "return" of the envelope
  std::string chain;  // the add-on's chain inside "err_msg"
};

inline Reply Send(const std::string& request) {
  char* out = nullptr;
  Reply r;
  r.rc = RunModule(request.c_str(), &out);
  EXPECT_NE(out, nullptr);
  r.envelope = tvt::ParseJson(out != nullptr ? out : "null");
  FreeMem(out);
  r.ret = r.envelope["return"];
  const std::string msg = r.ret["error"]["err_msg"].asString();
  const size_t at = msg.find(") Addon(");
  if (at != std::string::npos && msg.back() == ')') r.chain = msg.substr(at + 8, msg.size() - at - 9);
  return r;
}

// Loads the add-on from the build's output folder.
inline void AddModule(const std::string& tag) {
  const Reply r =
      Send(R"({"action":"AddModule","args":{"addon":")" + tag + R"(","libpath":")" + JsonEscape(TV_OUT_DIR) + "\"}}");
  ASSERT_EQ(r.rc, 0) << tag;
}

// A refusal: rc 1, "fail", the error object with the chain `chain`, and none
// of the `results` written.
inline void ExpectRefused(const Reply& r, const std::string& chain, const std::string& what,
                          std::initializer_list<const char*> results) {
  EXPECT_NE(r.rc, 0) << what;
  EXPECT_EQ(r.envelope["result"].asString(), "fail") << what;
  EXPECT_EQ(r.chain, chain) << what;
  for (const char* result : results) EXPECT_FALSE(r.ret.isMember(result)) << what << ": " << result;
}

}  // namespace rmt

#endif
