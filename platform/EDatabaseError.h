#pragma once

#include <QString>
#include <stdexcept>

// Raised by the data set and record set for a filter or sort text they cannot use.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};
