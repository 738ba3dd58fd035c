// The updater's commands against a local HTTPS update service whose certificate authority only
// this test trusts, with packages signed by Debian's minisign and a launcher that only records.
#include <gtest/gtest.h>

#include <cstdlib>

#include "loopback_server.h"
#include "platform/updater/updater_error.h"
#include "platform/updater/updater_service.h"
#include "updater_test_support.h"

namespace corvanite::updater {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;
using testing::Bytes;
using testing::CannedResponse;
using testing::LoopbackServer;
using testing::material;

// Page that every handle in these tests is created under; kPage + 1 is a page that owns none.
constexpr PageId kPage = 1;
const char* kManifestPath = "/downloads/latest.json";

// Each test gets a TLS loopback server with the test's certificate, a fresh temporary root, a
// launcher that only records and a counter in place of ending the process. The Updater is built
// from settings JSON and an environment whose ca_file lets it trust the test's authority.
class UpdateService : public ::testing::Test {
 protected:
  void SetUp() override { temp_root_ = testing::make_temp_folder("corvanite-updater-temp-root"); }
  void TearDown() override { fs::remove_all(temp_root_); }

  std::string endpoint() const {
    // The updater fills the {{target}}, {{arch}} and {{current_version}} placeholders from the
    // running copy or the check options.
    return server_.origin() + kManifestPath + "?target={{target}}&arch={{arch}}&current_version={{current_version}}";
  }

  Json settings(std::vector<std::string> endpoints) const {
    // installMode passive is what gives "/P /R" for NSIS and "/passive" for msi in the expected
    // parameters.
    return Json{{"endpoints", endpoints}, {"pubkey", material().key.pubkey_setting()}, {"windows", {{"installMode", "passive"}}}};
  }
  Json settings() const { return settings({endpoint()}); }

  // installer names how the running copy was installed ("nsis", "msi" or nullopt) and decides
  // which platform keys are tried.
  UpdaterEnvironment environment(std::optional<std::string> installer = std::string("nsis")) {
    UpdaterEnvironment e;
    // The running copy is 0.1.4 on windows and x86_64, with "--minimized" as the arguments handed
    // on to the installed application.
    e.running = RunningCopy{"0.1.4", "windows", "x86_64", std::move(installer), {"--minimized"}};
    e.ca_file = material().ca_file.string();
    e.launcher = launcher_;
    // Counts instead of ending, so the test keeps running; after a successful install ended_ is 1.
    e.end_process = [this] { ++ended_; };
    e.temp_root = temp_root_;
    return e;
  }

  Updater updater() { return Updater(settings(), environment()); }

  // Replaces the route on every call, so a test can change the manifest between checks on the same
  // Updater.
  void publish_manifest(const Ordered& manifest) { server_.route(kManifestPath, CannedResponse{200, manifest.dump()}); }

  // Serves `bytes` as a package and publishes a manifest naming it under `platform_key`.
  void publish(const Bytes& bytes, const std::string& signature, const std::string& version = "0.1.5",
               const std::string& platform_key = "windows-x86_64", CannedResponse package = {}) {
    package.body.assign(bytes.begin(), bytes.end());
    // The optional CannedResponse lets a test serve the package with another status, a delay or
    // without a content length.
    server_.route("/packages/update.bin", package);
    publish_manifest(Ordered{{"version", version},
                             {"notes", "Faster search"},
                             {"pub_date", "2026-12-10T08:00:00Z"},
                             {"platforms", {{platform_key, {{"signature", signature}, {"url", server_.origin() + "/packages/update.bin"}}}}}});
  }
  void publish_signed(const Bytes& bytes, testing::SignatureKind kind = testing::SignatureKind::prehashed) {
    publish(bytes, testing::sign(bytes, material().key, kind));
  }

  // An offered update is an object with a "rid"; null means no update, which is turned into an
  // exception so the test stops with the answer shown.
  ResourceId check_rid(Updater& u, PageId page = kPage) {
    const Ordered answer = u.check(page, CheckOptions{});
    if (!answer.is_object()) throw std::runtime_error("no update offered: " + answer.dump());
    return answer["rid"].get<ResourceId>();
  }

  // On success the answer is prefixed with "answered ", so a successful check can never equal an
  // expected error message.
  std::string check_error(Updater& u, const CheckOptions& options = {}) {
    try {
      const Ordered answer = u.check(kPage, options);
      return "answered " + answer.dump();
    } catch (const UpdaterError& e) {
      return e.what();
    }
  }

  // Runs download_and_install and answers its error text ("" on success) with the events seen.
  std::string install_error(Updater& u, std::vector<Ordered>* events = nullptr) {
    const ResourceId rid = check_rid(u);
    std::vector<Ordered> seen;
    std::string error;
    try {
      // Events are gathered into seen and copied out after the catch, so a caller sees those sent
      // before a failure too.
      u.download_and_install(kPage, rid, DownloadOptions{}, [&](const Ordered& m) { seen.push_back(m); });
    } catch (const UpdaterError& e) {
      error = e.what();
    }
    if (events) *events = seen;
    return error;
  }

  // The state any failed install must leave: no launch, no ended process and no file below the
  // temporary root.
  void expect_nothing_launched_or_written() {
    EXPECT_TRUE(launcher_->launches.empty());
    EXPECT_EQ(ended_, 0);
    EXPECT_TRUE(testing::files_below(temp_root_).empty());
  }

  // Built with the fixture, so origin() is known to every helper before a test publishes anything.
  LoopbackServer server_{material().server_chain_file.string(), material().server_key_file.string()};
  fs::path temp_root_;
  std::shared_ptr<testing::RecordingLauncher> launcher_ = std::make_shared<testing::RecordingLauncher>();
  int ended_ = 0;
};

// --- check ---

TEST_F(UpdateService, OffersOnlyAGreaterVersion) {
  // Semantic-version order: 0.1.4-rc.1 is lower than 0.1.4 because of its prerelease tag, while
  // 0.2.0-beta.1 is greater than 0.1.4 because 0.2.0 is.
  const std::pair<const char*, bool> cases[] = {
      {"0.1.4", false}, {"0.1.3", false}, {"0.1.5", true}, {"0.2.0-beta.1", true}, {"0.1.4-rc.1", false}};
  Updater u = updater();
  for (const auto& [version, offered] : cases) {
    // A manifest without platforms uses its top-level url and signature; the same Updater is
    // reused, so each check fetches the newly routed manifest.
    publish_manifest(Ordered{{"version", version}, {"url", "https://u.example/p.exe"}, {"signature", "c2ln"}});
    const Ordered answer = u.check(kPage, CheckOptions{});
    EXPECT_EQ(answer.is_object(), offered) << version << ": " << answer.dump();
    if (offered) {
      EXPECT_EQ(answer["version"], version);
    }
  }
}

TEST_F(UpdateService, AllowDowngradesOffersAnyOtherVersion) {
  Updater u = updater();
  publish_manifest(Ordered{{"version", "0.1.3"}, {"url", "https://u.example/p.exe"}, {"signature", "c2ln"}});
  CheckOptions o;
  o.allow_downgrades = true;
  // allow_downgrades offers a lower version, but the same version as the running copy still gives
  // null.
  EXPECT_TRUE(u.check(kPage, o).is_object());
  publish_manifest(Ordered{{"version", "0.1.4"}, {"url", "https://u.example/p.exe"}, {"signature", "c2ln"}});
  EXPECT_TRUE(u.check(kPage, o).is_null());
}

TEST_F(UpdateService, AnswersTheUpdateObjectInOrder) {
  const Ordered manifest{{"version", "0.1.5"},
                         {"notes", "Faster search"},
                         {"pub_date", "2026-12-10T08:00:00Z"},
                         {"platforms", {{"windows-x86_64", {{"signature", "c2ln"}, {"url", "https://u.example/p.exe"}}}}},
                         {"extra", true}};
  publish_manifest(manifest);
  Updater u = updater();
  const Ordered answer = u.check(kPage, CheckOptions{});
  std::vector<std::string> keys;
  for (const auto& [k, v] : answer.items()) keys.push_back(k);
  // The answer's keys come in this fixed order, and rawJson keeps the whole manifest, "extra"
  // included, in its original key order because it is ordered_json.
  EXPECT_EQ(keys, (std::vector<std::string>{"rid", "currentVersion", "version", "date", "body", "rawJson"}));
  EXPECT_EQ(answer["currentVersion"], "0.1.4");
  EXPECT_EQ(answer["version"], "0.1.5");
  EXPECT_EQ(answer["date"], "2026-12-10T08:00:00Z");
  EXPECT_EQ(answer["body"], "Faster search");
  EXPECT_EQ(answer["rawJson"].dump(), manifest.dump());

  publish_manifest(Ordered{{"version", "0.1.5"}, {"url", "https://u.example/p.exe"}, {"signature", "c2ln"}});
  const Ordered bare = u.check(kPage, CheckOptions{});
  // A missing pub_date or notes becomes null, not an empty string.
  EXPECT_TRUE(bare["date"].is_null());
  EXPECT_TRUE(bare["body"].is_null());
  EXPECT_NE(bare["rid"], answer["rid"]) << "each check makes a new handle";
}

TEST_F(UpdateService, RequestCarriesTheQueryAcceptAndUserAgent) {
  publish_manifest(Ordered{{"version", "0.1.4"}});
  Updater u = updater();
  // The equal version gives null, but the request is still made once and recorded.
  EXPECT_TRUE(u.check(kPage, CheckOptions{}).is_null());
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The placeholders are filled from the running copy: target windows, arch x86_64 and current
  // version 0.1.4.
  EXPECT_EQ(requests[0].target, "/downloads/latest.json?target=windows&arch=x86_64&current_version=0.1.4");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "corvanite-updater/0.1.4");
}

TEST_F(UpdateService, ArgumentHeadersAreSentAndMayReplaceAccept) {
  publish_manifest(Ordered{{"version", "0.1.4"}});
  Updater u = updater();
  CheckOptions o;
  // Header names match without regard to case, so "accept" replaces the default Accept instead of
  // adding a second one.
  o.headers = {{"X-Channel", "stable"}, {"accept", "application/vnd.corvanite+json"}};
  u.check(kPage, o);
  const auto r = server_.requests().at(0);
  EXPECT_EQ(r.header("X-Channel"), "stable");
  EXPECT_EQ(r.header("Accept"), "application/vnd.corvanite+json");

  o.headers = {{"Bad Header", "x"}};
  // A space in a name and CR LF in a value are both refused before anything is sent, which keeps
  // the server's request count at one.
  EXPECT_EQ(check_error(u, o), "invalid HTTP header name");
  o.headers = {{"X-Bad", "line\r\nInjected: yes"}};
  EXPECT_EQ(check_error(u, o), "failed to parse header value");
  EXPECT_EQ(server_.requests().size(), 1u) << "a bad header sends nothing";
}

TEST_F(UpdateService, TargetReplacesThePlatformName) {
  publish_manifest(Ordered{{"version", "0.1.5"}, {"platforms", {{"windows-x86_64", {{"url", "https://u.example/p"}, {"signature", "s"}}}}}});
  Updater u = updater();
  CheckOptions o;
  // target replaces both the query's target and the platform key looked up, while arch stays
  // x86_64; as a single key, the message names that one platform.
  o.target = "windows-aarch64";
  EXPECT_EQ(check_error(u, o), "the platform `windows-aarch64` was not found in the response `platforms` object");
  EXPECT_EQ(server_.requests().back().target,
            "/downloads/latest.json?target=windows-aarch64&arch=x86_64&current_version=0.1.4");
  o.target = "windows-x86_64";
  EXPECT_TRUE(u.check(kPage, o).is_object());
}

TEST_F(UpdateService, NoContentAnswersNullWithoutTryingLaterEndpoints) {
  LoopbackServer second(material().server_chain_file.string(), material().server_key_file.string());
  second.route(kManifestPath, CannedResponse{200, Ordered{{"version", "9.0.0"}, {"url", "https://u.example/p"}, {"signature", "s"}}.dump()});
  // 204 means no update: check returns null and stops, so the second endpoint is never asked even
  // though it offers 9.0.0.
  server_.route(kManifestPath, CannedResponse{204, ""});
  Updater u(settings({endpoint(), second.origin() + kManifestPath}), environment());
  EXPECT_TRUE(u.check(kPage, CheckOptions{}).is_null());
  EXPECT_EQ(second.requests().size(), 0u);
}

TEST_F(UpdateService, NotFoundEverywhereIsNoValidRelease) {
  Updater u = updater();
  // server_ has no route, so it answers 404 for the manifest and no endpoint yields a release.
  EXPECT_EQ(check_error(u), "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdateService, AFailingEndpointFallsThroughToTheNext) {
  LoopbackServer second(material().server_chain_file.string(), material().server_key_file.string());
  second.route(kManifestPath, CannedResponse{200, Ordered{{"version", "0.1.5"}, {"url", "https://u.example/p"}, {"signature", "s"}}.dump()});
  // Nothing listens on this port, so the connection fails; server_ then answers 404 and the
  // updater moves on to second, asking server_ exactly once.
  const std::string unreachable = "https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/latest.json";
  Updater u(settings({unreachable, endpoint(), second.origin() + kManifestPath}), environment());
  EXPECT_TRUE(u.check(kPage, CheckOptions{}).is_object());
  EXPECT_EQ(server_.request_count(kManifestPath), 1u);
}

TEST_F(UpdateService, UnreachableEndpointFailsWithTheTransportMessage) {
  const int port = testing::closed_port();
  Updater u(settings({"https://127.0.0.1:" + std::to_string(port) + "/latest.json"}), environment());
  const std::string error = check_error(u);
  // The transport message names the host and port it could not reach.
  EXPECT_NE(error.find("Failed to connect to 127.0.0.1 port " + std::to_string(port)), std::string::npos) << error;
}

TEST_F(UpdateService, LastTransportErrorWinsOverLaterNotFound) {
  const int port = testing::closed_port();
  Updater u(settings({"https://127.0.0.1:" + std::to_string(port) + "/latest.json", endpoint()}), environment());
  // The transport error from the first endpoint is reported even though the second answers 404,
  // instead of the generic no-valid-release message.
  EXPECT_NE(check_error(u).find("Failed to connect"), std::string::npos);
}

TEST_F(UpdateService, TimeOutFailsWithTheTransportMessage) {
  // The server waits 1500 ms before answering, well past the 150 ms time-out below.
  server_.route(kManifestPath, CannedResponse{200, "{}", true, 1500});
  Updater u = updater();
  CheckOptions o;
  o.timeout = std::chrono::milliseconds(150);
  const std::string error = check_error(u, o);
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(UpdateService, ACertificateFromAnotherAuthorityIsRefused) {
  publish_manifest(Ordered{{"version", "0.1.5"}, {"url", "https://u.example/p"}, {"signature", "s"}});
  UpdaterEnvironment e = environment();
  e.ca_file.clear();  // the system's roots do not include the test's authority
  Updater u(settings(), e);
  const std::string error = check_error(u);
  // Only "certificate" is checked because the rest of the text comes from the TLS library.
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
}

TEST_F(UpdateService, ManifestReaderErrorsReachTheCaller) {
  Updater u = updater();
  publish_manifest(Ordered{{"notes", "no version"}});
  EXPECT_EQ(check_error(u), "missing field `version`");
  publish_manifest(Ordered{{"version", "0.1.5"}, {"pub_date", "10 December 2026"}, {"url", "https://u.example/p"}, {"signature", "s"}});
  // The date is not RFC 3339, so the reader's message reaches check unchanged.
  EXPECT_EQ(check_error(u), "invalid value for `pub_date`: the 'year' component could not be parsed");
  server_.route(kManifestPath, CannedResponse{200, "not json"});
  // Text that is not JSON and an empty body both fail while decoding; the rest of the message
  // comes from the JSON parser, so only the prefix is compared.
  EXPECT_EQ(check_error(u).rfind("error decoding response body: ", 0), 0u);
  server_.route(kManifestPath, CannedResponse{200, ""});
  EXPECT_EQ(check_error(u).rfind("error decoding response body: ", 0), 0u);
  publish_manifest(Ordered{{"version", "0.1.5"}, {"signature", "s"}});
  EXPECT_EQ(check_error(u), "the `url` field was not set on the updater response");
  publish_manifest(Ordered{{"version", "0.1.5"}, {"url", "https://u.example/p"}});
  EXPECT_EQ(check_error(u), "the `signature` field was not set on the updater response");
}

TEST_F(UpdateService, PlatformKeyFallBacks) {
  const auto entry = Ordered{{"url", "https://u.example/p"}, {"signature", "s"}};
  {  // Installed by NSIS: the plain key serves.
    publish_manifest(Ordered{{"version", "0.1.5"}, {"platforms", {{"windows-x86_64", entry}}}});
    // An NSIS installation tries the nsis key and then the plain one, so the plain key alone is
    // enough.
    Updater u(settings(), environment("nsis"));
    EXPECT_TRUE(u.check(kPage, CheckOptions{}).is_object());
  }
  {  // Only the MSI key: not found for an NSIS installation, and both keys tried are named.
    publish_manifest(Ordered{{"version", "0.1.5"}, {"platforms", {{"windows-x86_64-msi", entry}}}});
    Updater u(settings(), environment("nsis"));
    EXPECT_EQ(check_error(u),
              "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
              "response `platforms` object");
    Updater msi(settings(), environment("msi"));
    // An msi installation finds the msi key that the NSIS installation could not.
    EXPECT_TRUE(msi.check(kPage, CheckOptions{}).is_object());
  }
  {  // Without knowing the installer only the plain key is tried.
    publish_manifest(Ordered{{"version", "0.1.5"}, {"platforms", {{"windows-x86_64-nsis", entry}}}});
    // With no installer kind only the plain key is tried, so an nsis-only entry is not found.
    Updater u(settings(), environment(std::nullopt));
    EXPECT_EQ(check_error(u),
              "None of the fallback platforms `[\"windows-x86_64\"]` were found in the response `platforms` object");
  }
}

// --- start-up and settings ---

TEST_F(UpdateService, StartUpRefusesAnInsecureEndpoint) {
  // Plain http, ftp and a URL without a scheme are each refused at construction, even next to a
  // valid https endpoint; the scheme comparison ignores case, so "HTTPS" is accepted.
  for (const char* url : {"http://127.0.0.1:1/latest.json", "ftp://u.example/latest.json", "u.example/latest.json"}) {
    try {
      Updater u(settings({endpoint(), url}), environment());
      ADD_FAILURE() << url;
    } catch (const UpdaterError& e) {
      EXPECT_STREQ(e.what(), "The configured updater endpoint must use a secure protocol like `https`.");
    }
  }
  EXPECT_NO_THROW(Updater(settings({"HTTPS://u.example/latest.json"}), environment()));
}

TEST_F(UpdateService, InsecureTransportOnlyWhenSettingsSaySo) {
  // Without a certificate the loopback server speaks plain http, which the updater uses only
  // because the settings set dangerousInsecureTransportProtocol.
  LoopbackServer plain;
  plain.route(kManifestPath, CannedResponse{200, Ordered{{"version", "0.1.5"}, {"url", "http://u.example/p"}, {"signature", "s"}}.dump()});
  Json s = settings({plain.origin() + kManifestPath});
  s["dangerousInsecureTransportProtocol"] = true;
  Updater u(s, environment());
  EXPECT_TRUE(u.check(kPage, CheckOptions{}).is_object());
}

TEST_F(UpdateService, WithoutEndpointsEveryCheckFails) {
  // Construction accepts an empty endpoint list; the failure comes with each check.
  Updater u(settings({}), environment());
  EXPECT_EQ(check_error(u), "Updater does not have any endpoints set.");
}

TEST_F(UpdateService, SettingsFromTheApplicationConfigurationShape) {
  const Json s = Json::parse(R"({"endpoints": ["https://u.example/latest.json"], "pubkey": "a2V5",
                                 "windows": {"installMode": "quiet", "installerArgs": ["/D=C:\\Apps"]}})");
  // installMode and installerArgs are read from the "windows" object;
  // dangerous_accept_invalid_certs defaults to false, a missing install mode to passive, a missing
  // pubkey is refused and so is an unknown mode name.
  const PluginSettings p = read_plugin_settings(s);
  EXPECT_EQ(p.install_mode, InstallMode::quiet);
  EXPECT_EQ(p.installer_args, std::vector<std::string>{"/D=C:\\Apps"});
  EXPECT_FALSE(p.dangerous_accept_invalid_certs);
  EXPECT_EQ(read_plugin_settings(Json::parse(R"({"endpoints": [], "pubkey": "k"})")).install_mode, InstallMode::passive);
  EXPECT_THROW(read_plugin_settings(Json::parse(R"({"endpoints": []})")), UpdaterError);
  EXPECT_THROW(read_plugin_settings(Json::parse(R"({"endpoints": [], "pubkey": "k", "windows": {"installMode": "loud"}})")),
               UpdaterError);
}

// --- download, verification, install ---

TEST_F(UpdateService, EventsWithContentLength) {
  // Expected event order: Started with the content length, then Progress events, then Finished.
  const Bytes package = testing::fake_executable(std::string(100000, 'x'));
  publish_signed(package);
  Updater u = updater();
  std::vector<Ordered> events;
  EXPECT_EQ(install_error(u, &events), "");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().dump(), Ordered::parse(R"({"event":"Started","data":{"contentLength":)" +
                                                  std::to_string(package.size()) + "}}").dump());
  std::uint64_t total = 0;
  // Every event between the first and the last must be Progress with a positive chunkLength, and
  // the chunk lengths must add up to the package size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    EXPECT_GT(events[i]["data"]["chunkLength"].get<std::uint64_t>(), 0u);
    total += events[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(total, package.size());
  EXPECT_EQ(events.back().dump(), R"({"event":"Finished"})");
  const auto request = server_.requests().back();
  // The package request asks for application/octet-stream with the same User-Agent as the manifest
  // request.
  EXPECT_EQ(request.header("Accept"), "application/octet-stream");
  EXPECT_EQ(request.header("User-Agent"), "corvanite-updater/0.1.4");
}

TEST_F(UpdateService, StartedWithoutContentLengthCarriesNull) {
  const Bytes package = testing::fake_executable();
  CannedResponse no_length;
  // Without a content length the body ends when the connection closes; Started then carries null
  // and the install still goes ahead.
  no_length.send_content_length = false;
  publish(package, testing::sign(package, material().key), "0.1.5", "windows-x86_64", no_length);
  Updater u = updater();
  std::vector<Ordered> events;
  EXPECT_EQ(install_error(u, &events), "");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().dump(), R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(launcher_->launches.size(), 1u);
}

TEST_F(UpdateService, EmptyBodyGivesOnlyFinished) {
  // The signature over the empty body is valid, so the failure comes from format recognition; an
  // empty download sends neither Started nor Progress.
  publish(Bytes{}, testing::sign(Bytes{}, material().key));
  Updater u = updater();
  std::vector<Ordered> events;
  EXPECT_EQ(install_error(u, &events), "invalid updater binary format");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(), R"({"event":"Finished"})");
  expect_nothing_launched_or_written();
}

TEST_F(UpdateService, AnotherKeyFailsAfterFinishedAndNeverLaunches) {
  const Bytes package = testing::fake_executable();
  // Signed by the other key: the download runs to Finished and the key check fails afterwards,
  // before anything is written or launched.
  publish(package, testing::sign(package, material().other));
  Updater u = updater();
  std::vector<Ordered> events;
  EXPECT_EQ(install_error(u, &events), "The signature was created with a different key than the one provided");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().dump(), R"({"event":"Finished"})");
  expect_nothing_launched_or_written();
}

TEST_F(UpdateService, TamperedPackageNeverLaunches) {
  for (const auto kind : {testing::SignatureKind::prehashed, testing::SignatureKind::legacy}) {
    Bytes package = testing::fake_executable("genuine");
    const std::string signature = testing::sign(package, material().key, kind);
    package.back() ^= 0x20;
    publish(package, signature);
    Updater u = updater();
    EXPECT_EQ(install_error(u), "The signature verification failed");
    expect_nothing_launched_or_written();
  }
}

TEST_F(UpdateService, MissingOrGarbledSignatureNeverLaunches) {
  const Bytes package = testing::fake_executable();
  // An empty signature, base64 of plain text and text that is not base64 all give the encoding
  // error.
  for (const std::string& signature : {std::string(""), std::string("bm90IGEgc2lnbmF0dXJl"), std::string("%%%")}) {
    publish(package, signature);
    Updater u = updater();
    EXPECT_EQ(install_error(u), "Invalid encoding in minisign data");
    expect_nothing_launched_or_written();
  }
}

TEST_F(UpdateService, ZipWithTextAndExecutableInstallsTheExecutable) {
  const std::string exe = "MZ the NSIS installer inside the archive";
  const Bytes zip = testing::make_zip({{"CHANGES.txt", "what changed"}, {"Corvanite_0.1.5_x64-setup.exe", exe}});
  publish_signed(zip);
  Updater u = updater();
  EXPECT_EQ(install_error(u), "");
  ASSERT_EQ(launcher_->launches.size(), 1u);
  const auto& launch = launcher_->launches[0];
  EXPECT_EQ(launch.launch.file.filename(), "Corvanite_0.1.5_x64-setup.exe");
  // The installer is extracted into a subfolder of the temporary root and launched with the NSIS
  // arguments for passive mode.
  EXPECT_EQ(launch.launch.file.parent_path().parent_path(), temp_root_);
  // file_existed and file_bytes are taken by the recording launcher at launch time, showing the
  // installer was written before it was started.
  EXPECT_TRUE(launch.file_existed);
  EXPECT_EQ(launch.file_bytes, testing::to_bytes(exe));
  EXPECT_EQ(launch.launch.parameters, "/P /R /UPDATE /ARGS --minimized");
  EXPECT_EQ(ended_, 1);
}

TEST_F(UpdateService, ZipWithoutInstallerLeavesNothingBehind) {
  publish_signed(testing::make_zip({{"CHANGES.txt", "what changed"}}));
  Updater u = updater();
  EXPECT_EQ(install_error(u), "binary for the current target not found in the archive");
  expect_nothing_launched_or_written();
}

TEST_F(UpdateService, ExecutableIsWrittenAsExeAndStartedWithNsisArguments) {
  const Bytes exe = testing::fake_executable("plain");
  // A legacy signature is accepted too; the raw executable gets the .exe extension in a subfolder
  // of the temporary root.
  publish_signed(exe, testing::SignatureKind::legacy);
  Updater u = updater();
  EXPECT_EQ(install_error(u), "");
  ASSERT_EQ(launcher_->launches.size(), 1u);
  const auto& launch = launcher_->launches[0];
  EXPECT_EQ(launch.launch.file.extension(), ".exe");
  EXPECT_EQ(launch.launch.file.parent_path().parent_path(), temp_root_);
  EXPECT_EQ(launch.file_bytes, exe);
  EXPECT_EQ(launch.launch.parameters, "/P /R /UPDATE /ARGS --minimized");
  EXPECT_EQ(ended_, 1);
}

TEST_F(UpdateService, MsiIsHandedToMsiexec) {
  const Bytes msi = testing::fake_msi();
  publish_signed(msi);
  // SYSTEMROOT, from which the msiexec path comes, is set only for the updater's work and restored
  // before any assertion, so a failing ASSERT that returns early cannot leave it changed.
  const char* saved = std::getenv("SYSTEMROOT");
  const std::string saved_value = saved ? saved : "";
  ::setenv("SYSTEMROOT", "C:\\Windows", 1);
  Updater u = updater();
  const std::string error = install_error(u);
  if (saved) {
    ::setenv("SYSTEMROOT", saved_value.c_str(), 1);
  } else {
    ::unsetenv("SYSTEMROOT");
  }
  EXPECT_EQ(error, "");
  ASSERT_EQ(launcher_->launches.size(), 1u);
  const auto& launch = launcher_->launches[0].launch;
  EXPECT_EQ(launch.file, fs::path("C:\\Windows") / "System32" / "msiexec.exe");
  // Exactly one file is expected below the root; otherwise an empty path fails the extension
  // check.
  const fs::path written = [&] {
    const auto files = testing::files_below(temp_root_);
    return files.size() == 1 ? files[0] : fs::path();
  }();
  EXPECT_EQ(written.extension(), ".msi");
  EXPECT_EQ(testing::read_bytes(written), msi);
  // The written msi's full path is quoted after /i.
  EXPECT_EQ(launch.parameters, "/i \"" + written.string() +
                                   "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--minimized\"");
}

TEST_F(UpdateService, DownloadStatusOutsideSuccessFails) {
  const Bytes exe = testing::fake_executable();
  // The package route answers 404, so the download fails before Started and no events are sent.
  publish(exe, testing::sign(exe, material().key), "0.1.5", "windows-x86_64", CannedResponse{404, "gone"});
  Updater u = updater();
  std::vector<Ordered> events;
  // The message carries the status code and its reason phrase.
  EXPECT_EQ(install_error(u, &events), "Download request failed with status: 404 Not Found");
  EXPECT_TRUE(events.empty());
  expect_nothing_launched_or_written();
}

TEST_F(UpdateService, PlainHttpPackageIsRefusedUnderHttpsOnly) {
  LoopbackServer plain;
  const Bytes exe = testing::fake_executable();
  plain.route("/p.exe", CannedResponse{200, std::string(exe.begin(), exe.end())});
  // The manifest arrives over https but names a plain-http package, which is refused before any
  // request reaches the plain server.
  publish_manifest(Ordered{{"version", "0.1.5"}, {"url", plain.origin() + "/p.exe"}, {"signature", testing::sign(exe, material().key)}});
  Updater u = updater();
  EXPECT_NE(install_error(u), "");
  EXPECT_EQ(plain.requests().size(), 0u);
  expect_nothing_launched_or_written();
}

TEST_F(UpdateService, DownloadThenInstallThroughHandles) {
  const Bytes exe = testing::fake_executable("two steps");
  publish_signed(exe);
  Updater u = updater();
  const ResourceId update = check_rid(u);
  std::vector<Ordered> events;
  // download returns a second handle for the downloaded bytes; install needs both the update and
  // the bytes handle on the page that created them.
  const ResourceId bytes = u.download(kPage, update, DownloadOptions{}, [&](const Ordered& m) { events.push_back(m); });
  EXPECT_EQ(events.back().dump(), R"({"event":"Finished"})");
  EXPECT_TRUE(launcher_->launches.empty()) << "download alone installs nothing";
  // The wrong page throws without using the handles, so the following install on kPage still
  // works.
  EXPECT_THROW(u.install(kPage + 1, update, bytes), UpdaterError) << "handles belong to their page";
  u.install(kPage, update, bytes);
  ASSERT_EQ(launcher_->launches.size(), 1u);
  EXPECT_EQ(launcher_->launches[0].file_bytes, exe);
  try {
    u.install(kPage, update, bytes);
    ADD_FAILURE() << "the package handle is closed after the install";
  } catch (const UpdaterError& e) {
    // After the install the bytes handle is closed, and the message names its id.
    EXPECT_EQ(e.what(), "resource id " + std::to_string(bytes) + " is invalid");
  }
}

TEST_F(UpdateService, HandlesEndWithTheirPage) {
  publish_signed(testing::fake_executable());
  Updater u = updater();
  const ResourceId update = check_rid(u);
  EXPECT_THROW(u.download_and_install(kPage + 1, update, DownloadOptions{}, {}), UpdaterError);
  u.close_page(kPage);
  // close_page ends every handle of the page, and close ends just the one named.
  EXPECT_THROW(u.download_and_install(kPage, update, DownloadOptions{}, {}), UpdaterError);
  const ResourceId again = check_rid(u);
  u.close(kPage, again);
  EXPECT_THROW(u.download_and_install(kPage, again, DownloadOptions{}, {}), UpdaterError);
  expect_nothing_launched_or_written();
}

TEST_F(UpdateService, CommandsByNameWithTheInterfaceArguments) {
  const Bytes exe = testing::fake_executable("by name");
  publish_signed(exe);
  Updater u = updater();
  // run_command takes the command name and its arguments as JSON, in the shape the interface sends
  // them.
  const Ordered update = u.run_command(kPage, "check", Json{{"timeout", 10000}}, {});
  ASSERT_TRUE(update.is_object());
  std::vector<Ordered> events;
  Json channel_arg;
  // Turns the onEvent argument into an EventSink, keeping the argument so the test can see what
  // was passed.
  const auto channel = [&](const Json& on_event) -> EventSink {
    channel_arg = on_event;
    return [&](const Ordered& m) { events.push_back(m); };
  };
  const Ordered answer = u.run_command(kPage, "download_and_install",
                                       Json{{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:7"}}, channel);
  // download_and_install answers null once the installer is launched.
  EXPECT_TRUE(answer.is_null());
  EXPECT_EQ(channel_arg, "__CHANNEL__:7");
  EXPECT_EQ(events.back().dump(), R"({"event":"Finished"})");
  ASSERT_EQ(launcher_->launches.size(), 1u);

  try {
    // download needs onEvent, and its absence is reported as a missing field.
    u.run_command(kPage, "download", Json{{"rid", update["rid"]}}, channel);
    ADD_FAILURE();
  } catch (const UpdaterError& e) {
    EXPECT_STREQ(e.what(), "missing field `onEvent`");
  }
  EXPECT_THROW(u.run_command(kPage, "check", Json{{"headers", {{"Bad Name", "v"}}}}, {}), UpdaterError);
}

TEST_F(UpdateService, FailingEventSinkDoesNotStopTheDownload) {
  publish_signed(testing::fake_executable());
  Updater u = updater();
  const ResourceId rid = check_rid(u);
  // The sink throws on every event, yet the download and install run to the launch.
  u.download_and_install(kPage, rid, DownloadOptions{}, [](const Ordered&) { throw std::runtime_error("page gone"); });
  EXPECT_EQ(launcher_->launches.size(), 1u);
}

}  // namespace
}  // namespace corvanite::updater
