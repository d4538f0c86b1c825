/*
 * Builds the JSON error body that refusals carry and turns a Reply into the bytes of an HTTP/1.1
 * response, with the reason phrase looked up in one table; nothing is kept between calls.
 */
#include "tools/zqserver/HttpMessage.h"

#include <cpprest/json.h>

namespace zq::server {
namespace {

struct StatusText {
    int status;
    const char* reason;
};

constexpr StatusText kReasons[] = {
    {100, "Continue"},
    {200, "OK"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {411, "Length Required"},
    {413, "Payload Too Large"},
    {415, "Unsupported Media Type"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {503, "Service Unavailable"},
    {505, "HTTP Version Not Supported"},
    {507, "Insufficient Storage"},
};

const char* ReasonOf(int status)
{
    for (const auto& row : kReasons) {
        if (row.status == status)
            return row.reason;
    }
    // A status without a row still gets a complete status line: 418 goes out as "HTTP/1.1 418
    // Status".
    return "Status";
}

} // namespace

Reply ErrorReply(int status, const std::string& message)
{
    web::json::value error;
    error["Code"] = web::json::value::string("E" + std::to_string(status));
    error["Message"] = web::json::value::string(message);
    error["Detail"] = web::json::value::string("");
    web::json::value body;
    body["Error"] = error;
    // The allow member stays empty here; PrintService::Admit fills it in afterwards for a 405.
    return {status, body.serialize()};
}

std::string SerializeReply(const Reply& reply, bool closeAfter, bool headOnly)
{
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
    out += "Content-Type: application/json\r\n";
    // Counts bytes, not characters: on a kept connection the client finds the next response by
    // this number.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (!reply.allow.empty())
        out += "Allow: " + reply.allow + "\r\n";
    // HTTP/1.1 connections persist by default, so only closing has to be announced.
    if (closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly)
        out += reply.body;
    return out;
}

} // namespace zq::server
