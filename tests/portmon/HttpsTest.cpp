// HTTPS to the server: the certificate must chain to a root the machine
// trusts (the system's store or the machine's trusted-root folder).
#include <gtest/gtest.h>

#include "platform/SystemRoot.h"
#include "portmon/HttpClient.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

// A throwaway certificate authority and a server certificate for 127.0.0.1.
struct TestCertificates {
    ScopedTempDir dir;
    std::filesystem::path caCert = dir.path() / "ca.pem";
    std::filesystem::path serverCert = dir.path() / "server.pem";
    std::filesystem::path serverKey = dir.path() / "server.key";

    // The server's certificate names `name` (an IP address or a DNS name);
    // with `expired` it was valid for a day in 2020 only.
    explicit TestCertificates(const std::string& name = "IP:127.0.0.1", bool expired = false)
    {
        const auto d = dir.path();
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             (d / "ca.key").string(), "-out", caCert.string(), "-days", "2", "-subj", "/CN=Portmon Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             serverKey.string(), "-out", (d / "server.csr").string(), "-subj",
             "/CN=" + name.substr(name.find(':') + 1)});
        WriteFileBytes(d / "ext.cnf", "subjectAltName=" + name +
                                          "\nbasicConstraints=CA:FALSE\n"
                                          "extendedKeyUsage=serverAuth\n");
        if (!expired) {
            Run({"x509", "-req", "-in", (d / "server.csr").string(), "-CA", caCert.string(), "-CAkey",
                 (d / "ca.key").string(), "-CAcreateserial", "-out", serverCert.string(), "-days", "2", "-extfile",
                 (d / "ext.cnf").string()});
            return;
        }
        // Only the CA command takes the dates of a certificate.
        WriteFileBytes(d / "ca.cnf", "[ca]\ndefault_ca = test\n[test]\ndatabase = " + (d / "index.txt").string() +
                                         "\nnew_certs_dir = " + d.string() + "\nserial = " + (d / "serial").string() +
                                         "\ndefault_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n");
        WriteFileBytes(d / "index.txt", "");
        WriteFileBytes(d / "serial", "01\n");
        Run({"ca", "-batch", "-config", (d / "ca.cnf").string(), "-cert", caCert.string(), "-keyfile",
             (d / "ca.key").string(), "-in", (d / "server.csr").string(), "-out", serverCert.string(), "-startdate",
             "20200101000000Z", "-enddate", "20200102000000Z", "-extfile", (d / "ext.cnf").string()});
    }

    static void Run(std::vector<std::string> args)
    {
        const auto result = RunProgram("/usr/bin/openssl", args);
        if (result.exitCode != 0)
            throw std::runtime_error("openssl failed: " + result.err);
    }
};

class HttpsTest : public ::testing::Test {
protected:
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    TestCertificates certificates;
    ServerProcess server{{}, true, certificates.serverCert, certificates.serverKey};
    MonitorHarness monitor{server.serverUrl()};
    std::string stream = RecordStream().OnePageJob(FakePng(2000)).bytes();
};

TEST_F(HttpsTest, UntrustedCertificateFailsBeforeAnyRequest)
{
    ASSERT_EQ(server.baseUri().rfind("https://", 0), 0u);
    EXPECT_FALSE(monitor.RunJob(stream));
    EXPECT_TRUE(server.RequestNames().empty());
    EXPECT_NE(monitor.LogText().find("Login() incomplete."), std::string::npos);
}

// A certificate that fails its check is named with the check it failed, in
// the monitor's words for the job, never as a bare handshake error code.
TEST(HttpsCertificateTest, AFailedCheckIsNamed)
{
    struct Case {
        const char* what;
        std::string name;
        bool expired;
        bool trusted;
        std::string words;
    };
    const Case cases[] = {
        {"a root nobody trusts", "IP:127.0.0.1", false, false, "the certificate is not trusted: "},
        {"another name", "DNS:elsewhere.example", false, true, "the certificate's name does not match 127.0.0.1"},
        {"expired", "IP:127.0.0.1", true, true, "the certificate has expired"},
    };
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestCertificates certificates(c.name, c.expired);
        ServerProcess server{{}, true, certificates.serverCert, certificates.serverKey};
        MonitorHarness monitor{server.serverUrl()};
        if (c.trusted) {
            const auto roots = MapWindowsPath(std::u16string_view(portmon::kTrustedRootsFolder));
            std::filesystem::create_directories(roots);
            std::filesystem::copy_file(certificates.caCert, roots / "portmon-test-ca.pem");
        }
        EXPECT_FALSE(monitor.RunJob(RecordStream().OnePageJob(FakePng(2000)).bytes()));
        EXPECT_TRUE(server.RequestNames().empty());
        const std::string log = monitor.LogText();
        EXPECT_NE(log.find("Job failed: the certificate of the server at " + server.baseUri()), std::string::npos)
            << log;
        EXPECT_NE(log.find(" failed its check: " + c.words), std::string::npos) << log;
        EXPECT_EQ(log.find("Unknown error"), std::string::npos) << log;
    }
}

// An https:// port on a server that answers in plain HTTP fails its TLS
// handshake, which is named in the TLS library's words with what they mean
// here, never as the code the HTTP library hands on ("Unknown error
// 167772427").
TEST(HttpsPlainServerTest, APlainServerIsNamedAsOneThatDoesNotSpeakTls)
{
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ServerProcess plain;
    std::string url = plain.serverUrl();
    ASSERT_EQ(url.rfind("http://", 0), 0u) << url;
    url.insert(4, "s");
    MonitorHarness monitor{url};
    EXPECT_FALSE(monitor.RunJob(RecordStream().OnePageJob(FakePng(2000)).bytes()));
    EXPECT_TRUE(plain.RequestNames().empty());
    const std::string log = monitor.LogText();
    EXPECT_NE(log.find("Job failed: the TLS connection to the server at " + url +
                       " failed during Login: wrong version number, as when the server does not speak TLS (is it a "
                       "plain HTTP server, for an http:// URL?)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unknown error"), std::string::npos) << log;
}

TEST_F(HttpsTest, CertificateFromTheMachinesTrustedRootsWorks)
{
    const auto roots = MapWindowsPath(std::u16string_view(portmon::kTrustedRootsFolder));
    std::filesystem::create_directories(roots);
    std::filesystem::copy_file(certificates.caCert, roots / "portmon-test-ca.pem");
    ASSERT_TRUE(monitor.RunJob(stream));
    EXPECT_EQ(server.RequestNames(), (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability",
                                                               "PostData", "EndPrint", "Logout"}));
}

} // namespace
} // namespace zq::test
