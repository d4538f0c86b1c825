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

    TestCertificates()
    {
        const auto d = dir.path();
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             (d / "ca.key").string(), "-out", caCert.string(), "-days", "2", "-subj", "/CN=Portmon Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             serverKey.string(), "-out", (d / "server.csr").string(), "-subj", "/CN=127.0.0.1"});
        WriteFileBytes(d / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n");
        Run({"x509", "-req", "-in", (d / "server.csr").string(), "-CA", caCert.string(), "-CAkey",
             (d / "ca.key").string(), "-CAcreateserial", "-out", serverCert.string(), "-days", "2", "-extfile",
             (d / "ext.cnf").string()});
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
