#pragma once

#include <QString>

#include <stdexcept>

namespace penlet {

// The one error type of the core. Its message is exactly the text the system shows or logs,
// so callers pass it on unchanged; third-party failures are translated into it at the wrapper.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The text of any caught failure: the core's own message unchanged, else what() as UTF-8.
inline QString errorMessage(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

} // namespace penlet
