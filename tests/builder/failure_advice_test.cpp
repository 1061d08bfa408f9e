// The advice a failed run gives after its step's sentence: the reference
// kit's programs fail the way the real ones do, with their real words (curl's
// own error lines and exit codes, the libraries downloader's chains of
// causes with the system's error numbers, CMake's and Ninja's reports).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/builder_fixture.h"
#include "builder/failure_advice.h"
#include "config/text.h"
#include "disc/iso_check.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::Builder;
using builder::FailureKind;
using builder_fixture::BuilderTest;
using ::testing::HasSubstr;

enum class RunKind { Build, DlssOnly };

struct AdviceCase {
  const char* name;
  const wchar_t* program;  // REFKIT_<NAME> of the program made to fail
  std::wstring script;
  FailureKind kind;
  std::vector<std::string> said;  // what the advice must name
};

// What the libraries downloader prints before it gives up: the request, then
// the cause the system gave.
std::wstring XwinCause(const std::wstring& cause) {
  return L"say=Error: failed to retrieve the channel manifest;say=Caused by:;"
         L"say=    0: https://aka.ms/vs/17/release/channel: " + cause + L";exit=1";
}

std::wstring CurlError(int code, const std::wstring& words) {
  return L"say=curl: (" + std::to_wstring(code) + L") " + words + L";exit=" + std::to_wstring(code);
}

class FailureAdviceTest : public BuilderTest, public ::testing::WithParamInterface<AdviceCase> {
 protected:
  BuildState RunAndFail(RunKind run) {
    if (run == RunKind::Build) return Build();
    settings_.dlss = DlssChoice::Yes;
    InstallMsLibraries();
    UseReferenceKitCurl();
    Builder builder(MakeTestLayout());
    builder.StartDlssOnly(settings_);
    return WaitUntilFinished(builder);
  }

  void ExpectAdvice(const BuildState& s, FailureKind kind, const std::vector<std::string>& said) {
    EXPECT_TRUE(s.finished);
    EXPECT_FALSE(s.succeeded);
    EXPECT_FALSE(s.cancelled);
    EXPECT_EQ(s.advice.kind, kind) << s.error << "\n" << s.advice.happened;
    if (kind == FailureKind::Unknown) {
      // No kind to tell: the tool's own words, and the way on.
      if (said.empty()) {
        EXPECT_EQ(s.advice.happened, "");
        return;
      }
      for (const std::string& words : said) EXPECT_THAT(s.advice.happened, HasSubstr(words));
      EXPECT_THAT(s.advice.to_do, HasSubstr("« Réessayer »"));
      return;
    }
    // Two sentences after the step's own, the second one saying what to do.
    ASSERT_FALSE(s.advice.happened.empty());
    EXPECT_EQ(s.advice.happened.back(), '.');
    EXPECT_EQ(s.advice.to_do.back(), '.');
    EXPECT_THAT(s.advice.to_do, HasSubstr(kind == FailureKind::UntestedDisc ? "« Changer d'ISO »" : "« Réessayer »"));
    const std::string advice = s.advice.happened + " " + s.advice.to_do;
    for (const std::string& piece : said) EXPECT_THAT(advice, HasSubstr(piece));
    EXPECT_TRUE(builder_fixture::HasLine(s.log, "CONSEIL : " + advice));
  }

  std::string GameFolder() const { return PathText(MakeTestLayout().game); }
};

// The Microsoft libraries: both manifest versions fail alike; the step's
// sentence stays "…a échoué." and the advice says why.
class XwinAdviceTest : public FailureAdviceTest {};

TEST_P(XwinAdviceTest, SaysWhatHappenedAndWhatToDo) {
  const AdviceCase& c = GetParam();
  Steer(c.program, c.script);
  const BuildState s = RunAndFail(RunKind::Build);
  EXPECT_EQ(s.error, "Le téléchargement des bibliothèques Microsoft a échoué.");
  std::vector<std::string> said = c.said;
  if (c.kind == FailureKind::DiskFull || c.kind == FailureKind::Antivirus) said.push_back(GameFolder());
  ExpectAdvice(s, c.kind, said);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, XwinAdviceTest,
    ::testing::Values(
        AdviceCase{"NameNotFound", L"REFKIT_XWIN",
                   XwinCause(L"Dns Failed: resolve dns name 'aka.ms:443': No such host is known. (os error 11001)"),
                   FailureKind::NameNotResolved, {"xwin.exe", "nom introuvable"}},
        AdviceCase{"TimedOut", L"REFKIT_XWIN",
                   XwinCause(L"Connection Failed: Connect error: A connection attempt failed because the connected "
                             L"party did not properly respond after a period of time. (os error 10060)"),
                   FailureKind::TimedOut, {"xwin.exe", "à temps"}},
        AdviceCase{"Refused", L"REFKIT_XWIN",
                   XwinCause(L"Connection Failed: Connect error: No connection could be made because the target "
                             L"machine actively refused it. (os error 10061)"),
                   FailureKind::NoNetwork, {"xwin.exe", "joindre le serveur"}},
        AdviceCase{"Certificate", L"REFKIT_XWIN",
                   XwinCause(L"Connection Failed: tls connection init failed: invalid peer certificate: UnknownIssuer"),
                   FailureKind::SecureConnection, {"certificat", "date et l'heure"}},
        AdviceCase{"DiskFull", L"REFKIT_XWIN",
                   L"say=Error: failed to write splat/crt/lib/x64/libcmt.lib;say=Caused by:;"
                   L"say=    0: There is not enough space on the disk. (os error 112);exit=1",
                   FailureKind::DiskFull, {"Le disque est plein", "6 Go"}},
        AdviceCase{"Antivirus", L"REFKIT_XWIN",
                   L"say=Error: failed to unpack Microsoft.VC.14.44.CRT.x64.Desktop.vsix;say=Caused by:;"
                   L"say=    0: Operation did not complete successfully because the file contains a virus or "
                   L"potentially unwanted software. (os error 225);exit=1",
                   FailureKind::Antivirus, {"L'antivirus a bloqué xwin.exe", "quarantaine", "exclusion"}},
        AdviceCase{"Crash", L"REFKIT_XWIN", L"crash", FailureKind::EndedByWindows,
                   {"Windows a arrêté xwin.exe", "Code Windows 0xC0000005 : le programme a planté"}},
        AdviceCase{"RefusedWithoutReason", L"REFKIT_XWIN", L"say=Error: manifest refused;exit=1", FailureKind::Unknown,
                   {"xwin.exe s'est arrêté, qui dit : « Error: manifest refused »."}}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

// NVIDIA DLSS alone: curl's exit codes say what went wrong.
class CurlAdviceTest : public FailureAdviceTest {};

TEST_P(CurlAdviceTest, SaysWhatHappenedAndWhatToDo) {
  const AdviceCase& c = GetParam();
  Steer(c.program, c.script);
  if (c.kind == FailureKind::DiskFull) fake_files::Get().free_bytes = 50ull << 20;
  const BuildState s = RunAndFail(RunKind::DlssOnly);
  EXPECT_THAT(s.error, HasSubstr("Le téléchargement de NVIDIA DLSS a échoué."));
  ExpectAdvice(s, c.kind, c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CurlAdviceTest,
    ::testing::Values(
        AdviceCase{"NameNotFound", L"REFKIT_CURL", CurlError(6, L"Could not resolve host: raw.githubusercontent.com"),
                   FailureKind::NameNotResolved, {"curl.exe"}},
        AdviceCase{"NoConnection", L"REFKIT_CURL",
                   CurlError(7, L"Failed to connect to raw.githubusercontent.com port 443 after 2040 ms: Couldn't "
                                L"connect to server"),
                   FailureKind::NoNetwork, {"curl.exe"}},
        AdviceCase{"TimedOut", L"REFKIT_CURL",
                   CurlError(28, L"Failed to connect to raw.githubusercontent.com port 443 after 21044 ms: Timed out"),
                   FailureKind::TimedOut, {"curl.exe"}},
        AdviceCase{"Handshake", L"REFKIT_CURL",
                   CurlError(35, L"schannel: next InitializeSecurityContext failed: SEC_E_UNTRUSTED_ROOT (0x80090325) "
                                 L"- The certificate chain was issued by an authority that is not trusted."),
                   FailureKind::SecureConnection, {"certificat"}},
        AdviceCase{"Certificate", L"REFKIT_CURL",
                   CurlError(60, L"SSL certificate problem: unable to get local issuer certificate"),
                   FailureKind::SecureConnection, {"certificat"}},
        AdviceCase{"DiskFull", L"REFKIT_CURL", CurlError(23, L"Failure writing output to destination"),
                   FailureKind::DiskFull, {"il ne reste que 50 Mo libres", "6 Go"}},
        AdviceCase{"Crash", L"REFKIT_CURL", L"crash", FailureKind::EndedByWindows,
                   {"Windows a arrêté curl.exe", "0xC0000005"}},
        AdviceCase{"NotOnTheServer", L"REFKIT_CURL", CurlError(22, L"The requested URL returned error: 404"),
                   FailureKind::Unknown, {"curl.exe s'est arrêté, qui dit : ", "404"}}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

// CMake and the build it runs.
class CmakeAdviceTest : public FailureAdviceTest {
 protected:
  void SetUp() override {
    FailureAdviceTest::SetUp();
    InstallMsLibraries();
    UseStandInCmake();
  }
};

TEST_F(CmakeAdviceTest, ACrashedBuildGetsItsCodeOnce) {
  Steer(L"REFKIT_CMAKE_BUILD", L"crash");
  const BuildState s = RunAndFail(RunKind::Build);
  ExpectAdvice(s, FailureKind::EndedByWindows, {"Windows a arrêté cmake.exe avant la fin."});
  // The step's sentence already explains the code.
  EXPECT_THAT(s.error, HasSubstr("0xC0000005"));
  EXPECT_THAT(s.advice.happened, ::testing::Not(HasSubstr("0xC0000005")));
}

TEST_F(CmakeAdviceTest, AConfigurationOnAFullDiskSaysSo) {
  Steer(L"REFKIT_CMAKE", L"say=CMake Error: failed to create CMakeFiles/CMakeScratch: No space left on device;exit=1");
  ExpectAdvice(RunAndFail(RunKind::Build), FailureKind::DiskFull, {GameFolder(), "6 Go"});
}

// A compilation that fails on a disc version nobody tested most likely fails
// because of it; on the tested version it is a failure like any other.
TEST_F(CmakeAdviceTest, AFailedCompilationBlamesOnlyAnUntestedDisc) {
  const std::wstring failure =
      L"say=[1/14] Recompilation de default.xex;"
      L"say=FAILED: recompiled/kelb2_recompiled.cpp C:/Jeux/Kelb2PC/construction/objets/recompiled/kelb2_recompiled.cpp;"
      L"say=C:/kit/sdk/bin/kavrit.exe --part default.xex;say=kavrit: unknown instruction 0x7C0004AC at 0x82001234;"
      L"say=ninja: build stopped: subcommand failed.;exit=1";
  Steer(L"REFKIT_CMAKE_BUILD", failure);
  ExpectAdvice(RunAndFail(RunKind::Build), FailureKind::UntestedDisc, {"version testée"});

  // The file first, then the tool's line; the step's message keeps to the
  // command and the log.
  check_.sha1 = std::string(kKelb2.tested_discs[0].sha1);  // a tested disc
  const BuildState s = RunAndFail(RunKind::Build);
  ExpectAdvice(s, FailureKind::Unknown,
               {"L'échec porte sur recompiled/kelb2_recompiled.cpp, qui dit : « kavrit: unknown instruction "
                "0x7C0004AC at 0x82001234 »."});
  EXPECT_THAT(s.error_summary, ::testing::Not(HasSubstr("kavrit: unknown instruction")));
  EXPECT_THAT(s.error, HasSubstr("kavrit: unknown instruction"));
}

// The kit was whole when the run began; its downloader gone before it runs is
// what an antivirus that quarantines it does.
TEST_F(FailureAdviceTest, AKitProgramThatVanishedAfterTheKitCheckPointsAtTheAntivirus) {
  fake_files::Get().free_space_gate.Close();
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  fake_files::Get().free_space_gate.WaitForArrival();
  fs::remove(MakeTestLayout().xwin / L"xwin.exe");
  fake_files::Get().free_space_gate.Open();
  const BuildState s = WaitUntilFinished(builder);
  ExpectAdvice(s, FailureKind::Antivirus, {"xwin.exe a disparu du kit", "quarantaine", GameFolder()});
}

// Gone between the launcher's start and the build's: the run's first check
// finds it missing, and the advice is the same.
TEST_F(FailureAdviceTest, AKitFileGoneBeforeTheBuildPointsAtTheAntivirus) {
  fs::remove(MakeTestLayout().ninja / L"ninja.exe");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  const BuildState s = WaitUntilFinished(builder);
  EXPECT_EQ(s.error, "Fichier du kit manquant : kit/tools/ninja/ninja.exe. Décompresse à nouveau tout le .zip.");
  ExpectAdvice(s, FailureKind::Antivirus, {"ninja.exe a disparu du kit", "quarantaine", GameFolder()});
}

TEST_F(FailureAdviceTest, AStopIsNoFailureToAdviseOn) {
  Steer(L"REFKIT_XWIN", XwinCause(L"Dns Failed: No such host is known. (os error 11001);sleep=10000"));
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  ASSERT_TRUE(WaitFor(builder, [](const BuildState& s) { return !s.log.empty() && s.log.back().find("os error") != std::string::npos; }));
  builder.cancel_requested = true;
  const BuildState s = WaitUntilFinished(builder);
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.advice.kind, FailureKind::Unknown);
  EXPECT_EQ(s.advice.happened, "");
}

// What the tool printed does not count outside the steps it belongs to: a
// compiler's line about "timeout" is no network failure.
TEST(AdviseFailure, NetworkWordsCountOnlyWhileDownloading) {
  builder::FailureFacts facts;
  facts.program = "cmake.exe";
  facts.exit_code = 1;
  facts.output = {"error: connection timed out while waiting for the compiler server"};
  builder::FailureContext context;
  EXPECT_EQ(builder::AdviseFailure(facts, context).kind, FailureKind::Unknown);
  context.downloading = true;
  EXPECT_EQ(builder::AdviseFailure(facts, context).kind, FailureKind::TimedOut);
}

// A run that failed before any tool (the kit check, the space check) has
// already said everything; a nearly full disk is only blamed for a tool's failure.
TEST(AdviseFailure, ANearlyFullDiskIsBlamedOnlyForAToolsFailure) {
  builder::FailureContext context;
  context.free_bytes = 10ull << 20;
  context.folder = "C:/Jeux/Kelb2";
  context.space_needed = "6 Go";
  context.space_needed_bytes = 6ull << 30;
  EXPECT_EQ(builder::AdviseFailure({}, context).kind, FailureKind::Unknown);
  builder::FailureFacts facts;
  facts.program = "cmake.exe";
  facts.exit_code = 1;
  const builder::FailureAdvice advice = builder::AdviseFailure(facts, context);
  EXPECT_EQ(advice.kind, FailureKind::DiskFull);
  EXPECT_EQ(advice.happened, "Le disque est plein : il ne reste que 10 Mo libres pour C:/Jeux/Kelb2.");
}

TEST(SpaceText, MegabytesBelowAGigabyteThenTenthsOfGigabytes) {
  EXPECT_EQ(builder::SpaceText(0), "0 Mo");
  EXPECT_EQ(builder::SpaceText((1ull << 30) - 1), "1023 Mo");
  EXPECT_EQ(builder::SpaceText(1ull << 30), "1,0 Go");
  EXPECT_EQ(builder::SpaceText((3ull << 30) + (1ull << 29)), "3,5 Go");
}

}  // namespace
