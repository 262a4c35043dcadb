// The engine and http_get against the real web's shapes on loopback: nginx
// over TLS with certificates the test makes, redirect chains that cross to
// https, and a proxy for both schemes (skipped without nginx or openssl).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "net/HttpGet.h"
#include "net/WProxySettings.h"
#include "tests/dl/support/EngineTestSupport.h"
#include "tests/dl/support/HttpTestServer.h"
#include "tests/net/support/NginxServer.h"
#include "tests/net/support/TestCertificates.h"
#include "tests/net/support/TestProxy.h"
#include "tests/support/TempDir.h"

namespace {

TaskOptions Named(const std::string& name, int connections = 0) {
  TaskOptions options;
  options.name = name;
  options.connections = connections;
  return options;
}

void ClearProxyEnvironment() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    unsetenv(name);
  std::string error;
  WProxySettings::SetProgramProxy("", error);
}

class WebDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NginxServer::FindBinary().empty()) GTEST_SKIP() << "nginx is not installed";
    if (!TestCertificates::ToolAvailable()) GTEST_SKIP() << "openssl is not installed";
    ClearProxyEnvironment();
    mkdir((work / "www").c_str(), 0777);
    mkdir((work / "certs").c_str(), 0777);
    WriteFileBytes(work / "www/big.bin", big);
    certificates = std::make_unique<TestCertificates>(work / "certs");
    ASSERT_TRUE(certificates->ok()) << certificates->Log();
    setenv("VELMORA_CA_FILE", certificates->caFile().c_str(), 1);
  }

  void TearDown() override {
    unsetenv("VELMORA_CA_FILE");
    ClearProxyEnvironment();
  }

  // An nginx over TLS with `files`, in a work folder of its own.
  NginxServer& Serve(const std::string& name, const CertificateFiles& files) {
    std::string dir = work / name;
    mkdir(dir.c_str(), 0777);
    auto server = std::make_unique<NginxServer>(dir, work / "www", false);
    server->UseTls(files.certificate, files.key);
    EXPECT_TRUE(server->Start()) << server->ErrorLog();
    return *(servers[name] = std::move(server));
  }

  std::string Https(NginxServer& server, const std::string& path) {
    std::string url = server.Url(path);
    return url.starts_with("https://") ? url : "https://" + url.substr(url.find("://") + 3);
  }

  TempDir work, out;
  const std::string big = PatternBytes(6 << 20, 23);
  std::unique_ptr<TestCertificates> certificates;
  std::map<std::string, std::unique_ptr<NginxServer>> servers;
};

}  // namespace

TEST_F(WebDownload, HttpsIsByteIdenticalAndEveryCertificateFaultSaysWhy) {
  NginxServer& good = Serve("good", certificates->good());
  DownloadEngine engine(FastSettings());
  TaskSnapshot done = WaitForEnd(engine, AddTask(engine, Https(good, "/big.bin"), out.path()));
  ASSERT_EQ(done.state, TaskState::Done) << done.error;
  EXPECT_TRUE(ReadFileBytes(out / "big.bin") == big);

  HttpGetAnswer answer;
  std::string error;
  ASSERT_TRUE(HttpGet(Https(good, "/big.bin"), {}, answer, error, HttpGetOptions{})) << error;
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body == big);

  // The command line prints an https body whole, as it came.
  const char* bin = std::getenv("VELMORA_BIN_DIR");
  std::string command = std::string(bin ? bin : ".") + "/velmora-fetch " + Https(good, "/big.bin");
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string printed;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) printed.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(printed == big) << printed.size() << " bytes printed";

  struct Case {
    const char* name;
    CertificateFiles files;
    const char* says;
  } cases[] = {{"expired", certificates->expired(), "has expired"},
               {"future", certificates->notYetValid(), "not yet valid"},
               {"wronghost", certificates->wrongHost(), "mismatch"},
               {"selfsigned", certificates->selfSigned(), "self-signed"}};
  for (const Case& c : cases) {
    NginxServer& server = Serve(c.name, c.files);
    TaskSnapshot failed = WaitForEnd(engine, AddTask(engine, Https(server, "/big.bin"), out.path(), Named(c.name)));
    EXPECT_EQ(failed.state, TaskState::Failed) << c.name;
    EXPECT_NE(failed.error.find(c.says), std::string::npos) << c.name << ": " << failed.error;
    // A certificate fault is not worth a second try.
    EXPECT_EQ(failed.error.find("gave up"), std::string::npos) << failed.error;
    EXPECT_TRUE(failed.cause == FailureCause::Tls || failed.cause == FailureCause::TlsCertificate)
        << c.name << ": " << FailureCauseName(failed.cause);
    EXPECT_FALSE(HttpGet(Https(server, "/big.bin"), {}, answer, error, HttpGetOptions{})) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  // Without the private CA the good server is unknown too.
  unsetenv("VELMORA_CA_FILE");
  TaskSnapshot unknown = WaitForEnd(engine, AddTask(engine, Https(good, "/big.bin"), out.path(), Named("unknown.bin")));
  EXPECT_EQ(unknown.state, TaskState::Failed);
  EXPECT_NE(unknown.error.find("TLS with"), std::string::npos) << unknown.error;
}

TEST_F(WebDownload, RedirectChainsOfEveryCodeCrossToHttpsAndALoopEnds) {
  NginxServer& good = Serve("good", certificates->good());
  std::string target = Https(good, "/big.bin");
  HttpTestServer hops([&](const HttpRequest& request, ServerPeer& peer, size_t) {
    auto jump = [&](int code, const std::string& to) {
      peer.Send("HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + to +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    };
    if (request.target == "/a") jump(301, "/b");
    else if (request.target == "/b") jump(302, "c");
    else if (request.target == "/c") jump(303, "/d");
    else if (request.target == "/d") jump(307, "/e");
    else if (request.target == "/e") jump(308, target);
    else if (request.target == "/loop") jump(302, "/loop");
    else peer.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  DownloadEngine engine(FastSettings());
  TaskSnapshot done = WaitForEnd(engine, AddTask(engine, hops.Url("/a"), out.path()));
  ASSERT_EQ(done.state, TaskState::Done) << done.error;
  EXPECT_EQ(done.finalUrl, target);
  EXPECT_EQ(done.name, "big.bin");
  EXPECT_TRUE(ReadFileBytes(out / "big.bin") == big);

  HttpGetAnswer answer;
  std::string error;
  ASSERT_TRUE(HttpGet(hops.Url("/a"), {}, answer, error, HttpGetOptions{})) << error;
  EXPECT_TRUE(answer.body == big);

  TaskSnapshot loop = WaitForEnd(engine, AddTask(engine, hops.Url("/loop"), out.path(), Named("loop.bin")));
  EXPECT_EQ(loop.state, TaskState::Failed);
  EXPECT_NE(loop.error.find("more than 10 redirects"), std::string::npos) << loop.error;
  EXPECT_EQ(loop.cause, FailureCause::Redirect);
  EXPECT_FALSE(HttpGet(hops.Url("/loop"), {}, answer, error, HttpGetOptions{}));
  EXPECT_NE(error.find("more than 10 redirects"), std::string::npos) << error;
}

TEST_F(WebDownload, AProxyCarriesBothSchemesAndNoProxyGoesAround) {
  NginxServer& good = Serve("good", certificates->good());
  Resource plain(PatternBytes(300000, 5));
  HttpTestServer origin([&](const HttpRequest& request, ServerPeer& peer, size_t) { ServeResource(request, peer, plain); });
  TestProxy proxy("user:secret");
  std::string error;
  ASSERT_TRUE(WProxySettings::SetProgramProxy("http://user:secret@127.0.0.1:" + std::to_string(proxy.port()), error))
      << error;
  DownloadEngine engine(FastSettings());
  TaskSnapshot viaForward = WaitForEnd(engine, AddTask(engine, origin.Url("/plain.bin"), out.path()));
  ASSERT_EQ(viaForward.state, TaskState::Done) << viaForward.error;
  EXPECT_TRUE(ReadFileBytes(out / "plain.bin") == plain.body);
  EXPECT_EQ(proxy.forwards(), 1u);
  ASSERT_FALSE(proxy.heads().empty());
  EXPECT_TRUE(proxy.heads().front().starts_with("GET " + origin.Url("/plain.bin") + " HTTP/1.1")) << proxy.heads().front();
  EXPECT_NE(proxy.heads().front().find("Proxy-Authorization: Basic "), std::string::npos);

  // One connection, so that the proxy's count tells whether it carried it.
  TaskSnapshot viaTunnel = WaitForEnd(engine, AddTask(engine, Https(good, "/big.bin"), out.path(), Named("big.bin", 1)));
  ASSERT_EQ(viaTunnel.state, TaskState::Done) << viaTunnel.error;
  EXPECT_TRUE(ReadFileBytes(out / "big.bin") == big);
  EXPECT_EQ(proxy.tunnels(), 1u);

  // Wrong credentials: the refusal names the proxy, for either scheme.
  std::string endpoint = "127.0.0.1:" + std::to_string(proxy.port());
  ASSERT_TRUE(WProxySettings::SetProgramProxy("http://user:wrong@" + endpoint, error)) << error;
  TaskSnapshot refused = WaitForEnd(engine, AddTask(engine, origin.Url("/plain.bin"), out.path(), Named("r1.bin")));
  EXPECT_EQ(refused.state, TaskState::Failed);
  EXPECT_NE(refused.error.find("proxy " + endpoint), std::string::npos) << refused.error;
  EXPECT_EQ(refused.cause, FailureCause::ProxyAuth);
  refused = WaitForEnd(engine, AddTask(engine, Https(good, "/big.bin"), out.path(), Named("r2.bin")));
  EXPECT_EQ(refused.state, TaskState::Failed);
  EXPECT_NE(refused.error.find("proxy " + endpoint), std::string::npos) << refused.error;
  EXPECT_EQ(refused.error.find("gave up"), std::string::npos) << refused.error;

  // no_proxy takes loopback around the proxy.
  setenv("no_proxy", "127.0.0.1", 1);
  size_t forwards = proxy.forwards(), tunnels = proxy.tunnels();
  TaskSnapshot direct = WaitForEnd(engine, AddTask(engine, origin.Url("/plain.bin"), out.path(), Named("direct.bin")));
  EXPECT_EQ(direct.state, TaskState::Done) << direct.error;
  direct = WaitForEnd(engine, AddTask(engine, Https(good, "/big.bin"), out.path(), Named("direct2.bin")));
  EXPECT_EQ(direct.state, TaskState::Done) << direct.error;
  EXPECT_EQ(proxy.forwards(), forwards);
  EXPECT_EQ(proxy.tunnels(), tunnels);

  // From the environment, as curl reads it.
  unsetenv("no_proxy");
  ASSERT_TRUE(WProxySettings::SetProgramProxy("", error));
  setenv("https_proxy", ("http://user:secret@" + endpoint).c_str(), 1);
  TaskSnapshot fromEnvironment =
      WaitForEnd(engine, AddTask(engine, Https(good, "/big.bin"), out.path(), Named("env.bin", 1)));
  EXPECT_EQ(fromEnvironment.state, TaskState::Done) << fromEnvironment.error;
  EXPECT_EQ(proxy.tunnels(), tunnels + 1);
}
