// The internet client calls the transport makes, exercised against the
// loopback test server. The same tests run against the Windows library itself
// (under Wine) and against the compat layer on Linux, so they pin down the
// behaviour both give; the few that only the compat layer can show say so.
#include "compat/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/platform.h"
#include "support/test_server.h"

namespace {

using std::chrono::milliseconds;
constexpr auto kHangGuard = std::chrono::seconds(20);
constexpr DWORD kSocketTimeout = 10060;  // the socket layer's own time-out code
constexpr DWORD kSocketReset = 10054;    // the socket layer's own reset code
constexpr DWORD kPlainFlags = INTERNET_FLAG_NO_CACHE_WRITE;
constexpr wchar_t kAgent[] = L"QvWebServiceClient (qvwshttp 17.0.0;App 1.0;)";

struct HandleCloser {
  void operator()(void* h) const {
    if (h) InternetCloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// The proxy variables of the environment are cleared for every test, so that
// the machine's own settings never route loopback traffic elsewhere.
class WinInet : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                             "all_proxy", "ALL_PROXY"}) {
      SetEnvironmentVariableForTest(name, nullptr);
    }
  }
  void TearDown() override { SetUp(); }
};

struct ReadResult {
  std::string bytes;
  DWORD error = 0;  // 0 when the reads ended with an empty successful read
  int blocks = 0;
};

// One exchange the way the transport runs it: root, connection, request.
struct Client {
  Handle internet, connection, request;

  explicit Client(uint16_t port, const wchar_t* host = L"127.0.0.1", DWORD receiveTimeout = 0) {
    internet.reset(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    EXPECT_NE(internet, nullptr) << GetLastError();
    connection.reset(InternetConnectW(internet.get(), host, port, nullptr, nullptr,
                                      INTERNET_SERVICE_HTTP, 0, 1));
    EXPECT_NE(connection, nullptr) << GetLastError();
    if (receiveTimeout) {
      EXPECT_TRUE(InternetSetOptionW(connection.get(), INTERNET_OPTION_RECEIVE_TIMEOUT,
                                     &receiveTimeout, sizeof receiveTimeout));
    }
  }

  void Open(const wchar_t* verb, const wchar_t* path, DWORD flags = kPlainFlags) {
    request.reset(
        HttpOpenRequestW(connection.get(), verb, path, nullptr, nullptr, nullptr, flags, 1));
    ASSERT_NE(request, nullptr) << GetLastError();
  }

  // 0 when sent, else the error of the failing call.
  DWORD Get(const wchar_t* path) {
    Open(L"GET", path);
    return HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0) ? 0 : GetLastError();
  }

  DWORD Post(const wchar_t* path, const std::string& body) {
    Open(L"POST", path);
    INTERNET_BUFFERSW buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = static_cast<DWORD>(body.size());
    if (!HttpSendRequestExW(request.get(), &buffers, nullptr, 0, 0)) return GetLastError();
    DWORD written = 0;
    if (!InternetWriteFile(request.get(), body.data(), static_cast<DWORD>(body.size()), &written))
      return GetLastError();
    EXPECT_EQ(written, body.size());
    return HttpEndRequestW(request.get(), nullptr, 0, 0) ? 0 : GetLastError();
  }

  DWORD Status() {
    DWORD status = 0, size = sizeof status;
    EXPECT_TRUE(HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                               &status, &size, nullptr))
        << GetLastError();
    return status;
  }

  ReadResult ReadAll(DWORD blockSize = 16384) {
    ReadResult result;
    std::vector<char> block(blockSize);
    for (;;) {
      DWORD count = 0;
      if (!InternetReadFile(request.get(), block.data(), blockSize, &count)) {
        result.error = GetLastError();
        return result;
      }
      if (count == 0) return result;
      EXPECT_LE(count, blockSize);
      ++result.blocks;
      result.bytes.append(block.data(), count);
    }
  }

  // A header as text through the size-then-buffer protocol; error gets the
  // failure of the first call that was not the size query.
  std::wstring Query(DWORD level, DWORD* error) {
    *error = 0;
    DWORD size = 0;
    if (HttpQueryInfoW(request.get(), level, nullptr, &size, nullptr)) {
      ADD_FAILURE() << "a query without a buffer succeeded";
      return {};
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      *error = GetLastError();
      return {};
    }
    EXPECT_GT(size, 0u);
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
    DWORD capacity = size;
    if (!HttpQueryInfoW(request.get(), level, text.data(), &capacity, nullptr)) {
      *error = GetLastError();
      return {};
    }
    std::wstring value(text.data());
    EXPECT_EQ(capacity, value.size() * sizeof(wchar_t));
    return value;
  }
};

// The error must be one of the compat layer's, or, on the Windows library,
// one of the wider set that Wine's implementation also gives.
testing::AssertionResult ErrorIsOneOf(DWORD error, const std::vector<DWORD>& compat,
                                      const std::vector<DWORD>& windowsToo = {}) {
  std::vector<DWORD> allowed = compat;
  if (TestsRunOnWindows()) allowed.insert(allowed.end(), windowsToo.begin(), windowsToo.end());
  if (std::find(allowed.begin(), allowed.end(), error) != allowed.end())
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "unexpected error " << error;
}

ScriptedResponse WithFault(ServerFault fault, size_t split = 0) {
  ScriptedResponse response = ScriptedResponse::Ok("0123456789abcdef");
  response.fault = fault;
  response.bodySplit = split;
  return response;
}

TEST_F(WinInet, GetAndPostReachTheServerAsGiven) {
  const std::string binary("\xFF\xFE<\0p\0>\0\0\x01", 11);
  struct Case {
    const char* name;
    bool post;
    const wchar_t* path;
    const char* target;
    std::string body;
  } cases[] = {
      {"get with query", false, L"/svc/q.aspx?cmd=PingCmd:Ping&flumeway%5Fversion=2%2E0",
       "/svc/q.aspx?cmd=PingCmd:Ping&flumeway%5Fversion=2%2E0", ""},
      {"post of binary bytes", true, L"/svc/q.aspx?cmd=ContentCmd:QueryDocument",
       "/svc/q.aspx?cmd=ContentCmd:QueryDocument", binary},
      {"post larger than one block", true, L"/big", "/big", std::string(100000, 'p')},
      {"empty post", true, L"/empty", "/empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.SetDefault(ScriptedResponse::Ok("answer bytes"));
    Client client(server.Port());
    if (c.post) {
      ASSERT_EQ(client.Post(c.path, c.body), 0u);
    } else {
      client.Open(L"GET", c.path);
      ASSERT_TRUE(HttpAddRequestHeadersW(client.request.get(), L"Accept-Encoding: gzip\r\n",
                                         static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
      ASSERT_TRUE(HttpSendRequestW(client.request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
    }
    EXPECT_EQ(client.Status(), 200u);
    ReadResult read = client.ReadAll();
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.bytes, "answer bytes");

    ASSERT_EQ(server.RequestCount(), 1u);
    RecordedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, c.post ? "POST" : "GET");
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(Widen(request.Header("User-Agent")), kAgent);
    EXPECT_EQ(request.body, c.body);
    if (c.post) {
      EXPECT_EQ(request.Header("Content-Length"), std::to_string(c.body.size()));
      EXPECT_FALSE(request.HasHeader("Content-Type"));
    } else {
      EXPECT_EQ(request.Header("Accept-Encoding"), "gzip");
    }
  }
}

TEST_F(WinInet, AddedHeadersAreCheckedAndKept) {
  TestServer server;
  Client client(server.Port());
  client.Open(L"GET", L"/");
  ASSERT_TRUE(HttpAddRequestHeadersW(client.request.get(), L"X-Mode: one\r\n",
                                     static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_FALSE(HttpAddRequestHeadersW(client.request.get(), L"X-Mode: two\r\n",
                                      static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_HEADER));
  EXPECT_FALSE(HttpAddRequestHeadersW(client.request.get(), L"no colon here\r\n",
                                      static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_HEADER));
  ASSERT_TRUE(HttpSendRequestW(client.request.get(), nullptr, 0, nullptr, 0));
  client.ReadAll();
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("X-Mode"), "one");
}

TEST_F(WinInet, StatusNumbersComeBackAsSent) {
  TestServer server;
  for (int status : {200, 206, 300, 400, 404, 405, 408, 410, 500, 503, 505, 599}) {
    SCOPED_TRACE(status);
    ScriptedResponse response = ScriptedResponse::Ok("body of " + std::to_string(status));
    response.status = status;
    server.Enqueue(response);
    Client client(server.Port());
    ASSERT_EQ(client.Get(L"/status"), 0u);
    EXPECT_EQ(client.Status(), static_cast<DWORD>(status));
    EXPECT_EQ(client.ReadAll().bytes, response.body);
  }
}

TEST_F(WinInet, HeaderQueriesUseTheBufferProtocol) {
  const std::string text(3000, 'g');
  struct Case {
    const char* name;
    ScriptedResponse response;
    const wchar_t* length;    // expected Content-Length text, or null when absent
    const wchar_t* encoding;  // expected Content-Encoding text, or null when absent
    std::string body;         // bytes read
  };
  ScriptedResponse gzip = ScriptedResponse::Ok(text);
  gzip.gzip = true;
  const std::string gzipped = GzipEncode(text);
  ScriptedResponse upper = ScriptedResponse::Ok("raw");
  upper.headers = {{"Content-Encoding", "GZIP"}};
  ScriptedResponse unsized = ScriptedResponse::Ok("no length, read to the end");
  unsized.contentLength = -2;
  Case cases[] = {
      {"plain", ScriptedResponse::Ok("12345"), L"5", nullptr, "12345"},
      {"gzip is handed out undecoded", gzip, nullptr, L"gzip", gzipped},
      {"encoding in capitals", upper, L"3", L"GZIP", "raw"},
      {"no length", unsized, nullptr, nullptr, "no length, read to the end"},
  };
  const std::wstring gzipLength = Widen(std::to_string(gzipped.size()));
  cases[1].length = gzipLength.c_str();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.SetDefault(c.response);
    Client client(server.Port());
    ASSERT_EQ(client.Get(L"/h"), 0u);
    DWORD error;
    std::wstring length = client.Query(HTTP_QUERY_CONTENT_LENGTH, &error);
    if (c.length) {
      EXPECT_EQ(error, 0u);
      EXPECT_EQ(length, c.length);
    } else {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    }
    std::wstring encoding = client.Query(HTTP_QUERY_CONTENT_ENCODING, &error);
    if (c.encoding) {
      EXPECT_EQ(error, 0u);
      EXPECT_EQ(encoding, c.encoding);
    } else {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    }
    ReadResult read = client.ReadAll();
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.bytes, c.body);
  }
}

TEST_F(WinInet, SmallBufferReportsTheSizeNeeded) {
  TestServer server;
  ScriptedResponse response = ScriptedResponse::Ok("x");
  response.headers = {{"Content-Encoding", "x-some-long-encoding-name"}};
  server.SetDefault(response);
  Client client(server.Port());
  ASSERT_EQ(client.Get(L"/"), 0u);
  wchar_t small[4];
  DWORD size = sizeof small;
  EXPECT_FALSE(
      HttpQueryInfoW(client.request.get(), HTTP_QUERY_CONTENT_ENCODING, small, &size, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_GE(size, 25 * sizeof(wchar_t));
}

// The first block is handed out while the server still holds back the rest:
// a client that waited for the whole body would only return after the pause.
// (The Windows library fills the caller's buffer before it returns, so the
// read asks for exactly the bytes sent before the pause.)
TEST_F(WinInet, BodyIsHandedOutAsItArrives) {
  TestServer server;
  ScriptedResponse response = ScriptedResponse::Ok("first|second");
  response.bodySplit = 6;
  response.delayInBody = std::chrono::seconds(60);
  server.SetDefault(response);
  Client client(server.Port());
  ASSERT_EQ(client.Get(L"/stream"), 0u);
  char block[6];
  DWORD count = 0;
  auto read = std::async(std::launch::async, [&] {
    return InternetReadFile(client.request.get(), block, sizeof block, &count);
  });
  ASSERT_EQ(read.wait_for(kHangGuard), std::future_status::ready);
  ASSERT_TRUE(read.get());
  EXPECT_EQ(std::string(block, count), "first|");
}

// Whatever the size of the reads, against bodies that arrive in many network
// reads, at once or with a pause, the bytes come out whole and in order.
TEST_F(WinInet, ReadsOfAnySizeGiveTheWholeBody) {
  auto pattern = [](size_t size) {
    std::string out(size, '\0');
    uint32_t state = 99;
    for (char& c : out) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>('0' + (state >> 16) % 75);
    }
    return out;
  };
  constexpr DWORD kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    DWORD block;
    size_t size;
    size_t pauseAfter;  // 0: no pause
  } cases[] = {
      {"single bytes", 1, 70000, 0},
      {"odd blocks", 4097, kMiB + 3, 0},
      {"the transport's smallest block", 16384, kMiB + 3, 0},
      {"blocks of a MiB", kMiB, 3 * kMiB + 7, 0},
      {"one block larger than the body", 8 * kMiB, 3 * kMiB + 7, 0},
      {"large block, pause in the body", kMiB, 200000, 70001},
  };
  TestServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = pattern(c.size);
    ScriptedResponse response = ScriptedResponse::Ok(body);
    if (c.pauseAfter) {
      response.bodySplit = c.pauseAfter;
      response.delayInBody = milliseconds(100);
    }
    server.Enqueue(response);
    Client client(server.Port());
    ASSERT_EQ(client.Get(L"/body"), 0u);
    ReadResult read = client.ReadAll(c.block);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.bytes.size(), body.size());
    EXPECT_TRUE(read.bytes == body);
  }
}

TEST_F(WinInet, SilentServerTimesOut) {
  struct Case {
    const char* name;
    ScriptedResponse response;
    bool duringBody;
  } cases[] = {
      {"before the status", ScriptedResponse::Ok("late"), false},
      {"inside the body", ScriptedResponse::Ok("early|late"), true},
  };
  cases[0].response.delayBeforeStatus = std::chrono::seconds(60);
  cases[1].response.bodySplit = 6;
  cases[1].response.delayInBody = std::chrono::seconds(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.SetDefault(c.response);
    // Set on the connection, as the transport does: the request inherits it.
    Client client(server.Port(), L"127.0.0.1", 500);
    auto outcome = std::async(std::launch::async, [&]() -> std::pair<DWORD, ReadResult> {
      DWORD sent = client.Get(L"/slow");
      return {sent, sent ? ReadResult{} : client.ReadAll(6)};
    });
    ASSERT_EQ(outcome.wait_for(kHangGuard), std::future_status::ready);
    auto [sent, read] = outcome.get();
    // Wine reports a time-out at the send as an aborted connection, and in a
    // read as the socket's own time-out code.
    if (c.duringBody) {
      ASSERT_EQ(sent, 0u);
      EXPECT_EQ(read.bytes, "early|");
      EXPECT_TRUE(ErrorIsOneOf(read.error, {ERROR_INTERNET_TIMEOUT}, {kSocketTimeout}));
    } else {
      EXPECT_TRUE(
          ErrorIsOneOf(sent, {ERROR_INTERNET_TIMEOUT}, {ERROR_INTERNET_CONNECTION_ABORTED}));
    }
  }
}

TEST_F(WinInet, RefusedConnectionFailsTheSend) {
  uint16_t port = UnusedLoopbackPort();
  Client get(port);
  EXPECT_EQ(get.Get(L"/"), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  Client post(port);
  EXPECT_EQ(post.Post(L"/", "body"), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

// A secure request to a server that answers in plain HTTP fails in the
// handshake, with a security error rather than a hang or a status.
TEST_F(WinInet, SecureRequestToAPlainServerFailsTheHandshake) {
  TestServer server;
  server.SetDefault(ScriptedResponse::Ok("plain"));
  Client client(server.Port());
  client.Open(L"GET", L"/", 0x04808080);
  auto sent = std::async(std::launch::async, [&] {
    return HttpSendRequestW(client.request.get(), nullptr, 0, nullptr, 0) ? 0 : GetLastError();
  });
  ASSERT_EQ(sent.wait_for(kHangGuard), std::future_status::ready);
  DWORD error = sent.get();
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_SECURITY_CHANNEL_ERROR));
}

TEST_F(WinInet, ResetConnectionsFail) {
  struct Case {
    const char* name;
    ScriptedResponse response;
    bool atSend;
  } cases[] = {
      {"before the status line", WithFault(ServerFault::kResetBeforeStatus), true},
      {"inside the headers", WithFault(ServerFault::kResetInHeaders), true},
      {"inside the body", WithFault(ServerFault::kResetInBody, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.SetDefault(c.response);
    Client client(server.Port());
    DWORD sent = client.Get(L"/reset");
    if (c.atSend) {
      // Wine takes a header block cut by a reset for a complete one.
      EXPECT_TRUE(ErrorIsOneOf(sent, {ERROR_INTERNET_CONNECTION_ABORTED}, {0}));
    } else {
      ASSERT_EQ(sent, 0u);
      ReadResult read = client.ReadAll(4);
      EXPECT_EQ(read.bytes, "0123");
      // Wine gives the socket's reset code, or sometimes takes the reset for the end.
      EXPECT_TRUE(ErrorIsOneOf(read.error, {ERROR_INTERNET_CONNECTION_ABORTED}, {kSocketReset, 0}));
    }
  }
}

// A body cut short of its announced length ends the reads; the caller sees
// fewer bytes than the Content-Length promised.
TEST_F(WinInet, BodyCutShortEndsTheReads) {
  TestServer server;
  server.SetDefault(WithFault(ServerFault::kCloseInBody, 5));
  Client client(server.Port());
  ASSERT_EQ(client.Get(L"/cut"), 0u);
  ReadResult read = client.ReadAll();
  EXPECT_EQ(read.bytes, "01234");
}

TEST_F(WinInet, ClosingTheRootFromAnotherThreadUnblocksTheCall) {
  // Wine's blocked calls do not watch for their root handle being closed.
  if (TestsRunOnWindows()) GTEST_SKIP() << "not unblocked by Wine's implementation";
  struct Case {
    const char* name;
    ScriptedResponse response;
    bool duringRead;
  } cases[] = {
      {"blocked in the send", ScriptedResponse::Ok("never"), false},
      {"blocked in a read", WithFault(ServerFault::kStallInBody, 3), true},
  };
  cases[0].response.delayBeforeStatus = std::chrono::seconds(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.SetDefault(c.response);
    Client client(server.Port());
    if (c.duringRead) {
      ASSERT_EQ(client.Get(L"/stall"), 0u);
      char block[3];
      DWORD count = 0;
      ASSERT_TRUE(InternetReadFile(client.request.get(), block, sizeof block, &count));
    } else {
      client.Open(L"GET", L"/stall");
    }
    auto blocked = std::async(std::launch::async, [&] {
      char block[64];
      DWORD count = 0;
      return c.duringRead ? InternetReadFile(client.request.get(), block, sizeof block, &count)
                          : HttpSendRequestW(client.request.get(), nullptr, 0, nullptr, 0);
    });
    ASSERT_TRUE(server.WaitForRequests(1, kHangGuard));
    std::this_thread::sleep_for(milliseconds(200));  // let the call block
    EXPECT_TRUE(InternetCloseHandle(client.internet.release()));
    ASSERT_EQ(blocked.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_FALSE(blocked.get());
    // The children went with the root; closing them again is harmless.
    InternetCloseHandle(client.request.release());
    InternetCloseHandle(client.connection.release());
  }
}

// The transport turns decoding on for the connection and decodes a body still
// marked gzip itself. Either the library decodes (and drops the header) or it
// hands out the body as sent with the header: the text comes out the same.
TEST_F(WinInet, DecodingOptionLeavesOneConsistentWayToTheText) {
  const std::string text = "<packet>" + std::string(2000, 'n') + "</packet>";
  TestServer server;
  ScriptedResponse response = ScriptedResponse::Ok(text);
  response.gzip = true;
  server.SetDefault(response);
  Client client(server.Port());
  DWORD on = 1;
  ASSERT_TRUE(
      InternetSetOptionW(client.connection.get(), INTERNET_OPTION_HTTP_DECODING, &on, sizeof on));
  ASSERT_EQ(client.Get(L"/gz"), 0u);
  DWORD error;
  std::wstring encoding = client.Query(HTTP_QUERY_CONTENT_ENCODING, &error);
  ReadResult read = client.ReadAll();
  ASSERT_EQ(read.error, 0u);
  if (error == 0) {
    EXPECT_EQ(encoding, L"gzip");
    EXPECT_EQ(GzipDecode(read.bytes), text);
  } else {
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    EXPECT_EQ(read.bytes, text);
  }
}

TEST_F(WinInet, CrackUrlSplitsHostPortAndPathWithQuery) {
  struct Case {
    const wchar_t* url;
    INTERNET_SCHEME scheme;
    const wchar_t* host;
    INTERNET_PORT port;
    const wchar_t* path;
  } cases[] = {
      {L"http://svc.example/q/x.aspx?cmd=A&b=c", INTERNET_SCHEME_HTTP, L"svc.example", 80,
       L"/q/x.aspx?cmd=A&b=c"},
      {L"https://svc.example/q", INTERNET_SCHEME_HTTPS, L"svc.example", 443, L"/q"},
      {L"HTTPS://Svc.Example:8443/", INTERNET_SCHEME_HTTPS, L"Svc.Example", 8443, L"/"},
      {L"http://user:pw@127.0.0.1:81/p?q", INTERNET_SCHEME_HTTP, L"127.0.0.1", 81, L"/p?q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
    wchar_t host[2084], path[2084];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 2084;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2084;
    ASSERT_TRUE(InternetCrackUrlW(c.url, 0, 0, &parts)) << GetLastError();
    EXPECT_EQ(parts.nScheme, c.scheme);
    EXPECT_EQ(std::wstring(host), c.host);
    EXPECT_EQ(parts.dwHostNameLength, wcslen(c.host));
    EXPECT_EQ(parts.nPort, c.port);
    EXPECT_EQ(std::wstring(path), c.path);
  }
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  EXPECT_FALSE(InternetCrackUrlW(L"no scheme here", 0, 0, &parts));
}

TEST_F(WinInet, ProxyChallengeIsAnOrdinaryStatus) {
  TestServer server;
  server.SetDefault(ScriptedResponse::ProxyChallenge());
  Client client(server.Port());
  ASSERT_EQ(client.Get(L"/"), 0u);
  EXPECT_EQ(client.Status(), 407u);
}

// The proxy of the environment: only the compat layer reads it (the Windows
// library takes its proxy from the system settings).
TEST_F(WinInet, EnvironmentProxyCarriesTheRequestAndItsCredentials) {
  if (TestsRunOnWindows()) GTEST_SKIP() << "the Windows library does not read http_proxy";
  TestServer proxy;
  proxy.Enqueue(ScriptedResponse::ProxyChallenge());
  proxy.SetDefault(ScriptedResponse::Ok("via proxy"));
  std::string proxyUrl = "http://user:secret@127.0.0.1:" + std::to_string(proxy.Port());
  SetEnvironmentVariableForTest("http_proxy", proxyUrl.c_str());

  Client challenged(80, L"svc.example.invalid");
  ASSERT_EQ(challenged.Get(L"/q.aspx?cmd=A"), 0u);
  EXPECT_EQ(challenged.Status(), 407u);
  EXPECT_EQ(
      InternetErrorDlg(nullptr, challenged.request.get(), 407,
                       FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                           FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                       nullptr),
      static_cast<DWORD>(ERROR_CANCELLED));

  Client client(80, L"svc.example.invalid");
  ASSERT_EQ(client.Get(L"/q.aspx?cmd=B"), 0u);
  EXPECT_EQ(client.Status(), 200u);
  EXPECT_EQ(client.ReadAll().bytes, "via proxy");

  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "http://svc.example.invalid/q.aspx?cmd=A");
  EXPECT_EQ(requests[1].target, "http://svc.example.invalid/q.aspx?cmd=B");
  EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");

  // Hosts on no_proxy go straight to the server.
  TestServer direct;
  direct.SetDefault(ScriptedResponse::Ok("direct"));
  SetEnvironmentVariableForTest("no_proxy", "127.0.0.1");
  Client bypass(direct.Port());
  ASSERT_EQ(bypass.Get(L"/d"), 0u);
  EXPECT_EQ(bypass.ReadAll().bytes, "direct");
  EXPECT_EQ(proxy.RequestCount(), 2u);
}

TEST_F(WinInet, ProxyCredentialOptionsReachTheProxy) {
  if (TestsRunOnWindows()) GTEST_SKIP() << "the Windows library does not read http_proxy";
  TestServer proxy;
  std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
  SetEnvironmentVariableForTest("http_proxy", proxyUrl.c_str());
  Client client(80, L"svc.example.invalid");
  client.Open(L"GET", L"/");
  wchar_t user[] = L"name", password[] = L"word";
  ASSERT_TRUE(InternetSetOptionW(client.request.get(), INTERNET_OPTION_PROXY_USERNAME, user,
                                 static_cast<DWORD>(wcslen(user))));
  ASSERT_TRUE(InternetSetOptionW(client.request.get(), INTERNET_OPTION_PROXY_PASSWORD, password,
                                 static_cast<DWORD>(wcslen(password))));
  ASSERT_TRUE(HttpSendRequestW(client.request.get(), nullptr, 0, nullptr, 0));
  ASSERT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(proxy.Requests()[0].Header("Proxy-Authorization"), "Basic bmFtZTp3b3Jk");
}

// What the compat layer refuses rather than ignoring.
TEST_F(WinInet, CompatRefusesWhatItDoesNotSupport) {
  if (TestsRunOnWindows()) GTEST_SKIP() << "checks of the compat layer";
  TestServer server;
  Client client(server.Port());
  client.Open(L"GET", L"/",
              INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE |
                  INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_CACHE_ASYNC);
  // The word the transport sets to turn the revocation check off is accepted...
  DWORD flags = 0x04808080;
  EXPECT_TRUE(InternetSetOptionW(client.request.get(), INTERNET_OPTION_SECURITY_FLAGS, &flags,
                                 sizeof flags));
  // ...bits that would accept a bad certificate are not.
  for (DWORD bypass : {SECURITY_FLAG_IGNORE_UNKNOWN_CA, SECURITY_FLAG_IGNORE_CERT_CN_INVALID,
                       SECURITY_FLAG_IGNORE_CERT_DATE_INVALID}) {
    EXPECT_FALSE(InternetSetOptionW(client.request.get(), INTERNET_OPTION_SECURITY_FLAGS, &bypass,
                                    sizeof bypass));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(HttpOpenRequestW(client.connection.get(), L"GET", L"/", nullptr, nullptr, nullptr,
                             INTERNET_FLAG_IGNORE_CERT_CN_INVALID, 1),
            nullptr);
  EXPECT_EQ(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PROXY, L"proxy:8080", nullptr, 0), nullptr);
  DWORD value = 1;
  EXPECT_FALSE(InternetSetOptionW(client.request.get(), 12345, &value, sizeof value));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
}

}  // namespace
