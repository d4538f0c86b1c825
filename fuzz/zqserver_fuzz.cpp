// Feeds arbitrary bytes to the reference server's request handling as the
// input of one connection, in pieces whose size the first byte chooses, with
// the protocol (logins, jobs, pages, the request log) behind it. Each answer
// is written out as a connection would, and what the input left behind in the
// store is removed afterwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/zqserver/HttpExchange.h"
#include "tools/zqserver/PrintService.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Store()
{
    static const fs::path store = fs::temp_directory_path() / ("zqserver_fuzz." + std::to_string(::getpid()));
    return store;
}

zq::server::ServerOptions Options()
{
    zq::server::ServerOptions options;
    options.port = 8080;
    options.store = Store().string();
    options.pages = 3;
    options.pageSizeMiB = 1;
    options.totalSizeMiB = 2;
    return options;
}

// Writes out an answer and every one queued behind it; false once the
// connection ends.
bool Answer(zq::server::HttpExchange& exchange, std::optional<zq::server::HttpExchange::Output> output)
{
    while (output) {
        const std::string bytes = output->bytes();
        if (bytes.compare(0, 9, "HTTP/1.1 ") != 0)
            __builtin_trap();
        if (output->close)
            return false;
        output = exchange.Resume();
    }
    return true;
}

void ClearStore()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Store(), ec))
        fs::remove_all(entry.path(), ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        // Tokens the corpus can name ("tok1", ...), so that an input reaches
        // the jobs behind a login.
        int sessions = 0;
        zq::server::PrintService service(Options(), [&sessions] { return "tok" + std::to_string(++sessions); });
        zq::server::HttpExchange exchange(service);
        while (!input.empty()) {
            const std::string_view bytes = input.substr(0, piece);
            input.remove_prefix(bytes.size());
            if (!Answer(exchange, exchange.Take(bytes)))
                break;
        }
    }
    ClearStore();
    return 0;
}
