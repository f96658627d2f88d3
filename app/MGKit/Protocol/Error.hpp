#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include <QString>

namespace mgkit {

// A failure a person may read: what() is the text the app shows.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}

    QString text() const { return QString::fromStdString(what()); }
};

// The text of a caught failure, for logs and states.
std::string describe(std::exception_ptr e);

} // namespace mgkit
