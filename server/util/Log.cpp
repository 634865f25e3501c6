/*
 * Writes timestamped lines to standard output: write prefixes the ISO time and a level, and
 * request formats one HTTP line under the level "http", with the duration to one decimal, such as
 * "GET /rows 200 12.3ms".
 */
#include "util/Log.h"

#include "util/Time.h"

#include <cstdio>
#include <string>

namespace penlet::server::log {
namespace {

void write(std::string_view level, std::string_view message)
{
    std::string line = time::isoNowMillis();
    line += ' ';
    line += level;
    line += ' ';
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void info(std::string_view message) { write("info", message); }
void error(std::string_view message) { write("error", message); }

void request(std::string_view method, std::string_view path, unsigned status, double millis)
{
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1fms", millis);
    std::string line(method);
    line += ' ';
    line += path;
    line += ' ';
    line += std::to_string(status);
    line += ' ';
    line += ms;
    write("http", line);
}

} // namespace penlet::server::log
