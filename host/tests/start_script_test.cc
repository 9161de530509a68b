/*
 * Checks the script text built from the settings, which must come out as JSON with the placeholder
 * replaced, and the spot where a page receives it: ahead of whatever the head already holds.
 */
#include <gtest/gtest.h>

#include "core/ipc/start_script.h"

namespace kithra {
namespace {

TEST(StartScript, CarriesItsSettingsAsJson) {
  auto s = start_script({.invoke_key = "k\"ey", .ipc_base = "kithra-ipc://localhost/", .channel = "kithraIpc"});
  EXPECT_NE(s.find(R"("invokeKey":"k\"ey")"), std::string::npos);
  EXPECT_NE(s.find(R"("channel":"kithraIpc")"), std::string::npos);
  EXPECT_EQ(s.find("__KITHRA_CONFIG__"), std::string::npos);
  // An unset channel must appear as null and flatPaint as false, not be left out.
  EXPECT_NE(start_script({.ipc_base = "/"}).find(R"("channel":null,"flatPaint":false)"), std::string::npos);
  EXPECT_NE(start_script({.ipc_base = "/", .flat_paint = true}).find(R"("flatPaint":true)"), std::string::npos);
}

TEST(StartScript, GoesFirstIntoTheHead) {
  // The header row guards against matching on the first letters of head alone; without a head
  // element the script goes to the very front.
  struct Case {
    const char* html;
    const char* expected;
  } cases[] = {
      {"<!doctype html><html><head><script src=a.js></script></head>",
       "<!doctype html><html><head><script>S</script><script src=a.js></script></head>"},
      {"<HTML><HEAD lang=x><title>t</title>", "<HTML><HEAD lang=x><script>S</script><title>t</title>"},
      {"<header>no head element</header>", "<script>S</script><header>no head element</header>"},
      {"", "<script>S</script>"},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_start_script(c.html, "S"), c.expected);
  EXPECT_EQ(inject_start_script("<head><title>t</title>", "S", "n0"),
            "<head><script nonce=\"n0\">S</script><title>t</title>");
}

}  // namespace
}  // namespace kithra
