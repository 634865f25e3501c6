/*
 * Declares the REST error, which can be thrown and carries an HTTP status plus the four fields of
 * the JSON body, along with the functions that create common errors and turn one into a response.
 */
#pragma once
#include "http/Responses.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

namespace penlet::server::rest {

// An error in the REST interface's shape: {"code","details","hint","message"}.
struct RestError : std::exception {
    // details and hint default to JSON null, so both fields appear as null in the body unless
    // given.
    RestError(unsigned status, std::string code, std::string message, nlohmann::json details = nullptr,
              nlohmann::json hint = nullptr)
        : status(status), code(std::move(code)), message(std::move(message)), details(std::move(details)),
          hint(std::move(hint)) {}
    // The message doubles as what(), so a caught error shows the same text the client receives.
    const char* what() const noexcept override { return message.c_str(); }

    unsigned status;
    std::string code;
    std::string message;
    nlohmann::json details;
    nlohmann::json hint;
};

Response restErrorResponse(const Request& request, const RestError& error);

RestError invalidBody();
RestError parseFailure(const std::string& what, const std::string& text, const std::string& detail);
RestError unknownColumn(const std::string& table, const std::string& column);
RestError unknownBodyColumn(const std::string& table, const std::string& column);
RestError invalidInput(const std::string& type, const std::string& value);
RestError rowSecurity(const std::string& table, bool usingExpression);

} // namespace penlet::server::rest
