#include "net/WProxyUrl.h"

#include <gtest/gtest.h>

namespace {

WProxyUrl Parsed(const std::string& text) {
  WProxyUrl url;
  std::string error;
  EXPECT_TRUE(ParseProxyUrl(text, url, error)) << text << ": " << error;
  return url;
}

std::string Refusal(const std::string& text) {
  WProxyUrl url;
  std::string error;
  EXPECT_FALSE(ParseProxyUrl(text, url, error)) << text;
  return error;
}

TEST(ProxyUrl, HostPortAndDefaults) {
  struct Case {
    const char* text;
    const char* host;
    uint16_t port;
    const char* endpoint;
  } cases[] = {
      {"http://proxy.example:3128", "proxy.example", 3128, "proxy.example:3128"},
      {"proxy.example:8080", "proxy.example", 8080, "proxy.example:8080"},
      {"HTTP://Proxy.Example/", "Proxy.Example", 1080, "Proxy.Example:1080"},
      {"proxy.example:", "proxy.example", 1080, "proxy.example:1080"},
      {"http://127.0.0.1:3128/some/path?x", "127.0.0.1", 3128, "127.0.0.1:3128"},
      {"http://[::1]:3128", "::1", 3128, "[::1]:3128"},
      {"[fe80::1]", "fe80::1", 1080, "[fe80::1]:1080"},
  };
  for (const Case& c : cases) {
    WProxyUrl url = Parsed(c.text);
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    EXPECT_EQ(url.Endpoint(), c.endpoint) << c.text;
    EXPECT_FALSE(url.hasCredentials) << c.text;
    EXPECT_EQ(url.AuthorizationValue(), "") << c.text;
  }
}

TEST(ProxyUrl, CredentialsArePercentDecodedIntoBasic) {
  WProxyUrl plain = Parsed("http://user:pass@proxy:3128");
  EXPECT_EQ(plain.user, "user");
  EXPECT_EQ(plain.password, "pass");
  EXPECT_EQ(plain.AuthorizationValue(), "Basic dXNlcjpwYXNz");
  WProxyUrl escaped = Parsed("http://d%C3%B6m%5Cuser:p%40ss%3Aw%2fd@proxy:3128");
  EXPECT_EQ(escaped.user, "d\xC3\xB6m\\user");
  EXPECT_EQ(escaped.password, "p@ss:w/d");
  EXPECT_EQ(escaped.host, "proxy");
  // An unescaped '@' in the password: the last one ends the credentials.
  WProxyUrl at = Parsed("http://user:p@ss@proxy:1");
  EXPECT_EQ(at.password, "p@ss");
  EXPECT_EQ(at.host, "proxy");
  WProxyUrl noPassword = Parsed("user@proxy");
  EXPECT_TRUE(noPassword.hasCredentials);
  EXPECT_EQ(noPassword.AuthorizationValue(), "Basic dXNlcjo=");
}

TEST(ProxyUrl, UnusableTextIsRefusedWithoutEchoingSecrets) {
  EXPECT_EQ(Refusal("socks5://proxy:1080"),
            "proxies of the kind \"socks5\" are not supported (only http:// proxies are)");
  EXPECT_EQ(Refusal("https://proxy:443"), "proxies of the kind \"https\" are not supported (only http:// proxies are)");
  EXPECT_EQ(Refusal("http://user:%zzsecret@proxy:1"), "the proxy's user name or password has a broken %-escape");
  EXPECT_EQ(Refusal("http://user:%4@proxy:1"), "the proxy's user name or password has a broken %-escape");
  for (const char* text : {"", "http://", "http://user:secret@", "proxy:0", "proxy:65536", "proxy:80x", "[::1",
                           "[::1]x", "http://:3128", "pro xy:1"}) {
    std::string error = Refusal(text);
    EXPECT_EQ(error, "the proxy address has no usable host and port") << text;
    EXPECT_EQ(error.find("secret"), std::string::npos);
  }
}

TEST(ProxyUrl, HostPortTextBracketsIpv6) {
  EXPECT_EQ(HostPortText("example.org", 443), "example.org:443");
  EXPECT_EQ(HostPortText("2001:db8::1", 443), "[2001:db8::1]:443");
}

}  // namespace
