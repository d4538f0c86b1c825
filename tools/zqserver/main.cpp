// zqserver: a reference print-management server on loopback, for people and
// for end-to-end tests of the port monitor. ServerUsage() lists the options.
#include <signal.h>

#include <iostream>

#include "tools/zqserver/PrintServer.h"
#include "tools/zqserver/ServerOptions.h"

int main(int argc, char** argv)
{
    zq::server::ServerOptions options;
    if (auto error = zq::server::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), &options)) {
        std::cerr << "zqserver: " << *error << "\n";
        return 2;
    }
    if (options.showHelp) {
        std::cout << zq::server::ServerUsage();
        return 0;
    }
    if (options.showVersion) {
        std::cout << "zqserver " << ZQ_PACKAGE_VERSION << "\n";
        return 0;
    }
    // SIGINT and SIGTERM stop the server; SIGUSR1 ends the injected delays
    // under way, so that a test holds an answer exactly as long as it needs.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        zq::server::PrintServer server(options);
        server.Open();
        std::cout << "listening on " << server.BaseUri() << std::endl;
        int signal = 0;
        while (sigwait(&signals, &signal) == 0 && signal == SIGUSR1)
            server.EndDelays();
        server.Close();
    } catch (const std::exception& e) {
        std::cerr << "zqserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
